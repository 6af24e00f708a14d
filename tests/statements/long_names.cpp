// Long names and long characters, in a map, a thread and a concatenation:
// every line the viewer composes of them keeps within 80 columns, the
// characters shown shorter where they would not.
#include <traced_string/String.h>

#include <iostream>
#include <map>
#include <thread>

struct CustomerAccountRecord {
  String customerFullLegalNameAsWrittenOnTheContract;
  String customerPreferredShippingAddressForDeliveries;
};

void printTheCustomerRecordInAWorkerThread(
    const CustomerAccountRecord &record) {
  const CustomerAccountRecord copyForTheWorkerThread = record;
  std::cout
      << copyForTheWorkerThread.customerFullLegalNameAsWrittenOnTheContract
      << '\n';
}

int main() {
  std::map<int, CustomerAccountRecord> accounts;
  accounts.emplace(
      1, CustomerAccountRecord{
             String("Ada Lovelace of the Analytical Engine"),
             String("12 St James's Square, London, the United Kingdom")});
  std::thread worker(printTheCustomerRecordInAWorkerThread, accounts.at(1));
  worker.join();
  const String nameAndAddressForTheShippingLabel =
      accounts.at(1).customerFullLegalNameAsWrittenOnTheContract +
      accounts.at(1).customerPreferredShippingAddressForDeliveries;
  return 0;
}
