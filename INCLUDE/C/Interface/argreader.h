// argreader: a small command-line parser. Options are attached one by one with `>>`; each
// attachment looks the option up among the parsed arguments and stores the result in a variable
// of the caller; defaultErrorHandling then stops with help, errors or leftover arguments.
//
// Everything lives in an anonymous namespace: include this header only from a program's entry
// source file (and from the parser's own test).
#ifndef ARGREADER_H
#define ARGREADER_H

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <iterator>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

inline std::string ShortNameOf(char s) { return s == '\0' ? std::string() : std::string(1, s); }

// "-s/--long", either part left out when its name is empty.
inline std::string OptionName(const std::string& shortName, const std::string& longName) {
  std::string n;
  if (!shortName.empty()) n = "-" + shortName;
  if (!longName.empty()) {
    if (!shortName.empty()) n += "/";
    n += "--" + longName;
  }
  return n;
}

// Turns the text of a value into the option's type. Only strings are provided: they are taken
// unchanged, spaces included.
template <typename T>
struct ValueParser;

template <>
struct ValueParser<std::string> {
  std::string operator()(const std::string& text) const { return text; }
};

// A switch: a flag bound to the caller's bool, or, with a null target, the help switch.
struct OptionHolder {
  std::string shortName_;
  std::string longName_;
  bool* value_;
  std::string description_;

  std::string name() const { return OptionName(shortName_, longName_); }
  std::string description() const { return description_; }
};

// An option that takes a value, bound to the caller's variable; the variable's content when
// the holder is made is the default.
template <typename T>
struct ValueHolder {
  std::string shortName_;
  std::string longName_;
  T* value_;
  T initialValue_;
  std::string description_;
  bool mandatory_;

  std::string name() const { return OptionName(shortName_, longName_); }
  std::string description() const {
    if (mandatory_) return description_ + "(mandatory)";
    std::ostringstream os;
    os << initialValue_;
    return description_ + "(default=" + os.str() + ")";
  }
};

inline OptionHolder help(char s, const char* l, const char* desc) {
  return OptionHolder{ShortNameOf(s), l, nullptr, desc};
}

inline OptionHolder flag(char s, const char* l, bool& v, const char* desc) {
  return OptionHolder{ShortNameOf(s), l, &v, desc};
}

template <typename T>
ValueHolder<T> parameter(char s, const char* l, T& v, const char* desc, bool mandatory) {
  return ValueHolder<T>{ShortNameOf(s), l, &v, v, desc, mandatory};
}

class argreader {
 public:
  argreader(int argc, char** argv)
      : progName_(argc > 0 && argv[0] != nullptr ? argv[0] : ""),
        minusActive_(true),
        isOk_(true),
        helpRequested_(false) {
    parse(argc, argv);
  }

  template <typename T>
  argreader& operator>>(const ValueHolder<T>& h) {
    argHelps_.emplace_back(h.name(), h.description());
    if (!h.shortName_.empty()) {
      cmdLine_ += h.mandatory_ ? " -" + h.shortName_ + " value" : " [-" + h.shortName_ + " value]";
    } else {
      cmdLine_ += h.mandatory_ ? " --" + h.longName_ + " value" : " [--" + h.longName_ + " value]";
    }
    noteRepeated(h.shortName_, h.longName_, h.name());
    const auto found = find(h.shortName_, h.longName_);
    if (found != options_.end()) {
      if (found->second != values_.end()) {
        const Position v = found->second;
        *h.value_ = ValueParser<T>()(*v);
        // Other switches linked to the same value lose it before it is erased.
        for (auto& o : options_)
          if (o.second == v) o.second = values_.end();
        values_.erase(v);
        options_.erase(found);
      } else {
        error("No value following switch " + found->first + " on command line");
      }
    } else if (h.mandatory_) {
      error("Mandatory parameter " + h.name() + " missing");
    }
    return *this;
  }

  argreader& operator>>(const OptionHolder& h) {
    argHelps_.emplace_back(h.name(), h.description());
    // Switches are listed before the value options attached earlier.
    cmdLine_ = (!h.shortName_.empty() ? " [-" + h.shortName_ + "]" : " [--" + h.longName_ + "]") +
               cmdLine_;
    noteRepeated(h.shortName_, h.longName_, h.name());
    const auto found = find(h.shortName_, h.longName_);
    const bool given = found != options_.end();
    if (given) options_.erase(found);
    if (h.value_ != nullptr) {
      *h.value_ = given;
    } else {
      helpRequested_ = given;
    }
    return *this;
  }

  // Whether the switch was met on the command line and not yet attached.
  bool has(char s, const char* l) const {
    return (s != '\0' && options_.count(std::string(1, s)) > 0) || options_.count(l) > 0;
  }

  // Takes the first argument that no switch took and that does not begin with "-" (one given
  // after "--"): the program's operand. False when there is none; the others stay over.
  bool operand(std::string& v) {
    for (auto it = values_.begin(); it != values_.end(); ++it) {
      if (!it->empty() && (*it)[0] == '-') continue;
      bool taken = false;
      for (const auto& o : options_) taken = taken || o.second == it;
      if (taken) continue;
      v = *it;
      values_.erase(it);
      return true;
    }
    return false;
  }

  std::string usage() const {
    std::string u = "usage: " + progName_ + cmdLine_ + "\n";
    std::size_t width = 0;
    for (const auto& a : argHelps_) width = std::max(width, a.first.size());
    for (const auto& a : argHelps_)
      u += "\t" + a.first + std::string(width - a.first.size(), ' ') + " : " + a.second + "\n";
    return u;
  }

  std::string errorLog() const {
    std::string log;
    for (const auto& e : errors_) log += e + "\n";
    return log;
  }

  // Help first, then errors, then leftovers; each ends the process with status 1.
  void defaultErrorHandling(bool ignoreUnused) const {
    if (helpRequested_) {
      std::cout << usage() << std::flush;
      std::exit(1);
    }
    if (!isOk_) {
      std::cerr << errorLog() << std::flush;
      std::exit(1);
    }
    if (!ignoreUnused && (!values_.empty() || !options_.empty())) {
      std::cerr << "Unused arguments" << std::endl;
      // An option given twice leaves one of its words over: the option is named.
      for (const auto& name : repeated_)
        std::cerr << name << " is given more than once" << std::endl;
      std::exit(1);
    }
  }

 private:
  // A list keeps the positions of other values valid while one is erased.
  using Position = std::list<std::string>::iterator;

  void parse(int argc, char** argv) {
    std::string last;  // the switch a following value binds to; empty when none
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (minusActive_ && !arg.empty() && arg[0] == '-') {
        if (arg.compare(0, 2, "--") == 0) {
          if (arg == "--") {
            minusActive_ = false;
            continue;
          }
          last = arg.substr(2);
          options_[last] = values_.end();
          ++given_[last];
        } else if (arg.size() > 1) {
          for (std::size_t k = 1; k < arg.size(); ++k) {
            if (arg[k] == '-') {
              error("- in the middle of a switch " + arg);
              break;
            }
            last = std::string(1, arg[k]);
            options_[last] = values_.end();
            ++given_[last];
          }
        } else {
          error("Invalid argument -");
          return;
        }
      } else {
        values_.push_back(arg);
        if (!last.empty()) options_[last] = std::prev(values_.end());
        last.clear();
      }
    }
  }

  std::map<std::string, Position>::iterator find(const std::string& s, const std::string& l) {
    auto it = s.empty() ? options_.end() : options_.find(s);
    if (it == options_.end() && !l.empty()) it = options_.find(l);
    return it;
  }

  // Remembers the option's name when its short and long forms were given more than once in all.
  void noteRepeated(const std::string& s, const std::string& l, const std::string& name) {
    int times = 0;
    for (const std::string& key : {s, l})
      if (!key.empty() && given_.count(key)) times += given_.at(key);
    if (times > 1) repeated_.push_back(name);
  }

  void error(const std::string& e) {
    errors_.push_back(e);
    isOk_ = false;
  }

  std::string progName_;
  std::map<std::string, Position> options_;
  std::map<std::string, int> given_;  // how often each switch was given
  std::deque<std::string> repeated_;  // the attached options given more than once
  std::list<std::string> values_;
  bool minusActive_;
  bool isOk_;
  std::deque<std::pair<std::string, std::string>> argHelps_;
  std::string cmdLine_;
  std::deque<std::string> errors_;
  bool helpRequested_;
};

}  // namespace

#endif
