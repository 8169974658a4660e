// The program's debug output stream: whole lines go to the debugger.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "win32_calls.h"

namespace tracelook {

// Passes every completed line to OutputDebugStringA; no buffer of its own, so
// each character arrives here. Text without a final line feed waits for a flush.
template <class Char, class Traits = std::char_traits<Char>>
class basic_debugbuf : public std::basic_streambuf<Char, Traits> {
 public:
  using int_type = typename Traits::int_type;
  using pos_type = typename Traits::pos_type;
  using off_type = typename Traits::off_type;

 protected:
  int_type overflow(int_type c) override {
    if (Traits::eq_int_type(c, Traits::eof())) return Traits::not_eof(c);
    pending_ += Traits::to_char_type(c);
    if (Traits::to_char_type(c) == Char('\n')) sync();
    return c;
  }
  int sync() override {
    OutputDebugStringA(pending_.c_str());
    pending_.clear();
    return 0;
  }
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  std::basic_streambuf<Char, Traits>* setbuf(Char*, std::streamsize) override { return this; }

 private:
  std::basic_string<Char, Traits> pending_;
};

template <class Char, class Traits = std::char_traits<Char>>
class basic_dbgstream : public std::basic_ostream<Char, Traits> {
 public:
  basic_dbgstream() : std::basic_ostream<Char, Traits>(&buffer_) {}

 private:
  basic_debugbuf<Char, Traits> buffer_;
};

using dbgstream = basic_dbgstream<char>;
// The program's one debug output stream.
dbgstream& DebugStream();

}  // namespace tracelook
