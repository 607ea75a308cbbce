#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  brio::app::RunOptions options;
  if (auto error = brio::app::ParseArguments(args, options)) {
    std::cerr << "brio: " << *error << "\n" << brio::app::Usage();
    return 2;
  }
  if (options.help) {
    std::cout << brio::app::Usage();
    return 0;
  }
  return brio::app::Run(options, std::cout);
}
