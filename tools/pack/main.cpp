// torvane-pack: content source -> packaged Res tree, resource lists and update releases.
#include "command.h"

#include <algorithm>
#include <iostream>

PackCommand::PackCommand(std::string n, std::string d, Setup s)
    : name(std::move(n)), description(std::move(d)), setup(std::move(s)) {
  All().push_back(this);
}

std::vector<const PackCommand*>& PackCommand::All() {
  static std::vector<const PackCommand*> commands;
  return commands;
}

int main(int argc, char** argv) {
  CLI::App app{"torvane-pack: builds packaged content and update releases"};
  app.require_subcommand(1);

  auto commands = PackCommand::All();
  std::sort(commands.begin(), commands.end(),
            [](const PackCommand* a, const PackCommand* b) { return a->name < b->name; });
  std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
  for (const PackCommand* command : commands) {
    CLI::App* sub = app.add_subcommand(command->name, command->description);
    runners.emplace_back(sub, command->setup(*sub));
  }

  CLI11_PARSE(app, argc, argv);
  for (auto& [sub, run] : runners) {
    if (sub->parsed()) return run();
  }
  return 2;
}
