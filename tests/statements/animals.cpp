// A class hierarchy kept in a vector of unique_ptr: a derived class's copy,
// made by clone(), copies its base's String, and a defaulted virtual
// destructor destroys it.
#include <traced_string/String.h>

#include <memory>
#include <vector>

// As a learner writes it: the copy the compiler writes is what it shows.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
struct Animal {
  explicit Animal(const char *given) : name(given) {}
  virtual ~Animal() = default;
  virtual std::unique_ptr<Animal> clone() const = 0;
  String name;
};

struct Dog : Animal {
  using Animal::Animal;
  std::unique_ptr<Animal> clone() const override {
    return std::make_unique<Dog>(*this);
  }
};

int main() {
  std::vector<std::unique_ptr<Animal>> zoo;
  zoo.reserve(2);
  zoo.push_back(std::make_unique<Dog>("Rex"));
  zoo.push_back(zoo[0]->clone());
  zoo.erase(zoo.begin());
  return 0;
}
