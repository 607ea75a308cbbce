/*
 * Hands the command line, without the program name, to brio::app::Main.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"

int main(int argc, char** argv) {
  return brio::app::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
