// Swallows everything written to std::cout while a benchmark runs, so that
// only String's own work is measured.
#ifndef TRACED_STRING_BENCH_DISCARDEDTRACE_H
#define TRACED_STRING_BENCH_DISCARDEDTRACE_H

#include <iostream>
#include <streambuf>

class DiscardedTrace {
public:
  DiscardedTrace() : saved(std::cout.rdbuf(&discard)) {}
  ~DiscardedTrace() { std::cout.rdbuf(saved); }
  DiscardedTrace(const DiscardedTrace &) = delete;
  DiscardedTrace &operator=(const DiscardedTrace &) = delete;

private:
  class : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char * /*s*/, std::streamsize n) override {
      return n;
    }
  } discard;
  std::streambuf *saved;
};

#endif // TRACED_STRING_BENCH_DISCARDEDTRACE_H
