// torvane-pack: content source -> packaged Res tree, resource lists and update releases.
#include "command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

PackCommand::PackCommand(std::string n, std::string d, Setup s)
    : name(std::move(n)), description(std::move(d)), setup(std::move(s)) {
    // Defining a command as a constant at namespace scope, as kKeygen is, registers it before main
    // starts. Only the address is stored, so the object must live as long as the program uses the
    // list.
    All().push_back(this);
}

std::vector<const PackCommand*>& PackCommand::All() {
    // Created on first use, so it exists for whichever file's constants are initialised first.
    static std::vector<const PackCommand*> commands;
    return commands;
}

namespace {

// The commands' options on CLI11.
class CliOptions : public CommandOptions {
public:
    explicit CliOptions(CLI::App& app) : app_(app) {}

    // CLI11 keeps a reference to `into` and fills it while parsing, after setup has returned. The
    // variable must therefore outlive setup, which is why commands hold theirs in a shared_ptr
    // that the returned function captures.
    std::function<bool()> Text(const std::string& name, std::string& into, const std::string& description,
                               Need need) override {
        return Given(Apply(app_.add_option(name, into, description), need));
    }
    std::function<bool()> Number(const std::string& name, int& into, const std::string& description,
                                 Need need) override {
        return Given(Apply(app_.add_option(name, into, description), need));
    }
    std::function<bool()> Number(const std::string& name, std::int64_t& into, const std::string& description,
                                 Need need) override {
        return Given(Apply(app_.add_option(name, into, description), need));
    }

private:
    static CLI::Option* Apply(CLI::Option* option, Need need) {
        // An existing directory is also a required one, while an existing file or a positive
        // number may be left out and is checked only when given.
        if (need == Need::Required || need == Need::ExistingDirectory) option->required();
        if (need == Need::ExistingDirectory) option->check(CLI::ExistingDirectory);
        if (need == Need::ExistingFile) option->check(CLI::ExistingFile);
        if (need == Need::Positive) option->check(CLI::PositiveNumber);
        return option;
    }
    static std::function<bool()> Given(CLI::Option* option) {
        // The count is read when the function is called, so the answer means something only after
        // parsing.
        return [option] { return option->count() > 0; };
    }

    CLI::App& app_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"torvane-pack: builds packaged content and update releases"};
    app.require_subcommand(1);

    // A copy is sorted, by name, because the order of registration across files is not fixed and
    // the help text should not depend on it.
    auto commands = PackCommand::All();
    std::sort(commands.begin(), commands.end(),
              [](const PackCommand* a, const PackCommand* b) { return a->name < b->name; });
    std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
    for (const PackCommand* command : commands) {
        CLI::App* sub = app.add_subcommand(command->name, command->description);
        CliOptions options(*sub);
        // Every setup runs, even for commands that will not be used, since the parser has to know
        // their options beforehand. The function it returns is kept until parsing has filled in
        // the values.
        runners.emplace_back(sub, command->setup(options));
    }

    // The macro returns from main by itself on a parse error or a help request, so no command runs
    // then.
    CLI11_PARSE(app, argc, argv);
    for (auto& [sub, run] : runners) {
        if (sub->parsed()) return run();
    }
    return 2;
}
