#pragma once

#include <QChar>

#include <optional>

// The DTMF character a key stands for during a call: digits of the main row and of the numeric
// keypad, "*" (also the keypad's multiply key) and "#". No other key, "+" included, yields one.
std::optional<QChar> dtmfDigitForKey(int key);
