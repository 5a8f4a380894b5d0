// The program's title: the application title and the caption of the messages that speak
// for the program as a whole.
#pragma once

inline constexpr char kProgramTitle[] = "Tessaline";
