// DevReload's two rules of its own: where the release notification is asked for, and what a
// release brings by path and MD5. (The whole loop runs end to end in tests/tools.)
#include "launch/dev_reload.h"

#include <gtest/gtest.h>

namespace {

TEST(DevReload, TheNotificationIsAskedForBesideTheVersionRecord) {
    const struct {
        const char* record;
        const char* feed;
    } cases[] = {
        {"http://127.0.0.1:8080/version.json", "http://127.0.0.1:8080/.torvane-dev/release"},
        {"http://cdn.example/game/v/version.json", "http://cdn.example/game/v/.torvane-dev/release"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/.torvane-dev/release"},
        {"version.json", ""},
        {"", ""},
        {"http://h/x?next=/version.json", "http://h/.torvane-dev/release"},
        {"http://h?x=1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DevReload::FeedUrl(c.record), c.feed) << c.record;
}

ResItemTemplate ListItem(const std::string& path, const std::string& md5) {
    ResItemTemplate item;
    item.path = path;
    item.name = path.substr(path.rfind('/') + 1);
    item.md5 = md5;
    return item;
}

TEST(DevReload, AReleaseBringsItsNewAndChangedScriptsAndBundles) {
    ResListTemplate before, after;
    before.version = "1.0.3";
    before.res_list =
        std::vector<ResItemTemplate>{ListItem("Lua/UI/Title.lua", "a"), ListItem("Lua/UI/Shop.lua", "b"),
                                     ListItem("ab/title.ab", "c"), ListItem("ab/ab", "d"), ListItem("ab/gone.ab", "e")};
    after.version = "1.0.4";
    after.res_list = std::vector<ResItemTemplate>{
        ListItem("Lua/UI/Title.lua", "A"),       // changed
        ListItem("Lua/UI/Shop.lua", "b"),        // the same
        ListItem("Lua/FrameWork/New.lua", "f"),  // new
        ListItem("Lua/UI/notes.txt", "g"),       // not a script
        ListItem("ab/title.ab", "c"),            // the same
        ListItem("ab/ab", "D"),                  // the manifest changed
        ListItem("ab/ui/menu.ab", "h"),          // a new bundle below a folder
    };
    const DevReload::Change change = DevReload::Diff(before, after);
    EXPECT_EQ(change.version, "1.0.4");
    EXPECT_EQ(change.scripts, (std::vector<std::string>{"Lua/UI/Title.lua", "Lua/FrameWork/New.lua"}));
    EXPECT_EQ(change.bundles, (std::vector<std::string>{"ab", "ui/menu.ab"}));
    EXPECT_TRUE(DevReload::Diff(after, after).scripts.empty());
}

}  // namespace
