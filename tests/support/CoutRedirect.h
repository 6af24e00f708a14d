// Points std::cout at another stream buffer for as long as it lives, then
// gives std::cout its own buffer back.
#ifndef TRACED_STRING_TESTS_COUTREDIRECT_H
#define TRACED_STRING_TESTS_COUTREDIRECT_H

#include <iostream>
#include <streambuf>

class CoutRedirect {
public:
  explicit CoutRedirect(std::streambuf *to) : saved(std::cout.rdbuf(to)) {}
  ~CoutRedirect() { std::cout.rdbuf(saved); }
  CoutRedirect(const CoutRedirect &) = delete;
  CoutRedirect &operator=(const CoutRedirect &) = delete;

private:
  std::streambuf *saved;
};

#endif // TRACED_STRING_TESTS_COUTREDIRECT_H
