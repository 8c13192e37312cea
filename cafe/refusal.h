// A refusal: what the user asked for breaks one of the program's rules (no
// ingredient chosen, a price that is no number, a waiter without a name).
// It is not a fault: nothing has changed, and the program shows it as its
// own plain message, not in the error box. Faults (a failed save, a broken
// template, a bug) stay ordinary exceptions and go to the error box.
//
//   if (line.catid == 0) throw Refusal(msg::NoIngredientChosen());
//
//   try { StoreSupply(...); } catch (const Refusal& r) { ... r.what() ... }
//
// The programs' handler (ui/handler.h) tells the two apart, so code that
// refuses only throws; it never shows anything itself.
#pragma once

#include <exception>
#include <string>
#include <utility>

class Refusal : public std::exception {
 public:
  // `message` in UTF-8, as the user will read it.
  explicit Refusal(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
