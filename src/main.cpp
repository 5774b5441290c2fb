/*
 * Starts the program by handing control to mainInit from the menus header.
 */
#include "ui/menus.hpp"

int main() { mainInit(); }
