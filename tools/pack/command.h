#pragma once
// A torvane-pack sub-command adds itself to the program from its own file:
//
//   static const PackCommand kReslist{"reslist", "Write res_list_all.txt for a Res tree",
//       [](CLI::App& cmd) { ...add options...; return [&] { return Run(...); }; }};
//
// so adding a command never means editing main.cpp.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

struct PackCommand {
  // Adds the command's options to `cmd` and returns what runs it (its exit status).
  using Setup = std::function<std::function<int()>(CLI::App& cmd)>;

  PackCommand(std::string name, std::string description, Setup setup);

  std::string name;
  std::string description;
  Setup setup;

  static std::vector<const PackCommand*>& All();
};
