// The "Par<n>=" entries of an effect's descriptor text, found the same way when the
// host's values are unpacked and when an effect's parameter variables are checked against
// them at compile time.
#pragma once

namespace zdl {

// The value of one entry: from after its "=" to the next carriage return or the end.
// Both null when the descriptor has no such entry.
struct EntryText {
  const char* begin = nullptr;
  const char* end = nullptr;
};

// Entry number 1..99 of descriptor, its first occurrence.
constexpr EntryText FindEntry(const char* descriptor, int number) {
  char key[7] = {'P', 'a', 'r'};
  int length = 3;
  if (number >= 10) key[length++] = static_cast<char>('0' + number / 10);
  key[length++] = static_cast<char>('0' + number % 10);
  key[length++] = '=';
  for (const char* at = descriptor; *at != '\0'; ++at) {
    int matched = 0;
    while (matched < length && at[matched] == key[matched]) ++matched;
    if (matched < length) continue;
    EntryText value{at + length, at + length};
    while (*value.end != '\0' && *value.end != '\r') ++value.end;
    return value;
  }
  return {};
}

}  // namespace zdl
