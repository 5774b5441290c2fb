// The header every menu and dialog prints above its options: the one piece of
// the menu spine (menus.hpp) that the dialogs need, kept apart so that they
// do not include the spine that calls them.
#pragma once

#include <string>

// The first 21 characters of the session name last typed in the main menu;
// empty before any. Shown at the right of every menu header.
extern std::string sessionShortName;

// A menu header: "\n\n", the title in 47 columns, sessionShortName
// right-aligned in 23, a newline and the rule lineL.
void Menu(const char* title);

// The upper case of a letter read from a menu.
int UpperLetter(int c);
// A menu with a header: "Options:\n", its options, "Type option: ", one
// letter of `accepted` (upper case), then `afterLetter`.
int MenuChoice(const char* title, const char* options, const char* accepted, const char* afterLetter);
// "Type option no.: " and a number of the list `accepted` (ReadIntIn).
int AskOption(const char* accepted);
// Text to the console as it is, and the rule lineL on a line of its own.
void Print(const char* text);
void PrintSeparator();
// `prompt`, then a count from 1 to `most`.
int AskPromptedCount(const char* prompt, int most = 2147483647);
