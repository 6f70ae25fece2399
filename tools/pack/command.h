#pragma once
// A torvane-pack sub-command adds itself to the program from its own file:
//
//   static const PackCommand kReslist{"reslist", "Write res_list_all.txt for a Res tree",
//       [](CommandOptions& cmd) { ...add options...; return [&] { return Run(...); }; }};
//
// so adding a command never means editing main.cpp. Commands declare their options through
// CommandOptions; only main.cpp sees the command-line parser, whose header is slow to compile.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Need {
    Optional,
    Required,
    ExistingDirectory,  // required, and a folder that exists
    ExistingFile,       // optional, but when given a file that exists
    Positive,           // optional, but when given above zero
};

class CommandOptions {
public:
    virtual ~CommandOptions() = default;
    // `name` without dashes is positional, "--name" an option. The returned query tells, once
    // the command line was parsed, whether the argument was given.
    virtual std::function<bool()> Text(const std::string& name, std::string& into, const std::string& description,
                                       Need need = Need::Optional) = 0;
    virtual std::function<bool()> Number(const std::string& name, int& into, const std::string& description,
                                         Need need = Need::Optional) = 0;
    virtual std::function<bool()> Number(const std::string& name, std::int64_t& into, const std::string& description,
                                         Need need = Need::Optional) = 0;
};

struct PackCommand {
    // Adds the command's options to `cmd` and returns what runs it (its exit status).
    using Setup = std::function<std::function<int()>(CommandOptions& cmd)>;

    PackCommand(std::string name, std::string description, Setup setup);

    std::string name;
    std::string description;
    Setup setup;

    static std::vector<const PackCommand*>& All();
};
