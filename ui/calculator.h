// The arithmetic of the calculator edit's popup, without widgets: a pocket
// calculator that works left to right ("2 + 3 * 4 =" gives 20) and shows
// numbers with the regional decimal separator.
//
//   Calculator c;
//   c.SetValue(2.5);
//   c.Operator('*'); c.Digit(4); c.Equals();   // Display() == "10"
#pragma once

#include <QString>

class Calculator {
 public:
  void SetValue(double v);  // shows v as a finished result; no pending operation
  void Digit(int d);        // 0..9
  void Point();             // the decimal separator
  void Operator(char op);   // '+', '-', '*' or '/'
  void Equals();
  void Backspace();
  void Clear();

  // What the display shows: the number being typed, else the last result;
  // "Ошибка" after a division by zero or an overflow.
  QString Display() const;
  bool HasError() const { return error_; }
  // The displayed number (0 in the error state).
  double Value() const;

  // A typed character: a digit, "." or "," (both mean the separator),
  // + - * /, "=", or "C" for Clear. False for any other character.
  bool Key(QChar key);

 private:
  double Entry() const;
  void Apply();

  double acc_ = 0;    // the result so far
  char pending_ = 0;  // operator waiting for its right operand
  QString entry_;     // digits being typed, with '.' as separator; empty: showing acc_
  bool error_ = false;
};
