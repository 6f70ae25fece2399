// torvane-pack release NEW_RES_DIR OUT_DIR --base-url URL [--update-type N] [--page URL]
//
// Lays out a server folder that any static HTTP server can serve:
//   OUT_DIR/<version>/...                 the files of the Res tree
//   OUT_DIR/<version>/res_list_all.txt    their list
//   OUT_DIR/<record>                      the version record, named after the list's "url"
//                                         below the base address (else "version.json")
// The version and the record address come from NEW_RES_DIR/res_list_all.txt (torvane-pack
// reslist writes it); the list is made again from the files so it can never be stale. An
// existing record keeps its white list and older entries; the new entry goes first. The record
// is written last, so the server never announces a version whose files are not all there.
#include "command.h"
#include "res_list_writer.h"

#include "launch/record_json.h"
#include "launch/res_path.h"
#include "launch/update_state.h"
#include "launch/version_template.h"
#include "resload/res_config.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct ReleaseArgs {
    std::string resDir;
    std::string outDir;
    std::string baseUrl;
    int updateType = static_cast<int>(UPDATE_STATE::USABLE);
    std::string page;
};

bool ReadText(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// Part by part as numbers; both are known to be version texts.
bool Newer(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string pa, pb;
    while (true) {
        const bool ha = static_cast<bool>(std::getline(sa, pa, '.'));
        const bool hb = static_cast<bool>(std::getline(sb, pb, '.'));
        if (!ha) return false;
        if (!hb) return true;
        if (std::stol(pa) != std::stol(pb)) return std::stol(pa) > std::stol(pb);
    }
}

bool IsPackageType(int type) {
    return type == 2 || type == 3 || type == 12 || type == 13;
}

bool IsKnownType(int type) {
    return type == 1 || type == 11 || IsPackageType(type);
}

int Fail(const std::string& message) {
    std::cerr << "torvane-pack release: " << message << "\n";
    return 1;
}

int RunRelease(ReleaseArgs args) {
    if (!IsKnownType(args.updateType))
        return Fail("--update-type must be 1 or 11 (update), 2 or 12 (forced package), 3 or 13 (optional package)");
    if (IsPackageType(args.updateType) && args.page.empty())
        return Fail("a package type needs --page, the page the client opens");
    if (args.baseUrl.empty()) return Fail("--base-url is empty");
    if (args.baseUrl.back() != '/') args.baseUrl += '/';

    const fs::path resDir = args.resDir;
    const fs::path outDir = args.outDir;
    std::string text, error;
    if (!ReadText(resDir / ResConfig::RES_LIST_FILE, text))
        return Fail("no " + (resDir / ResConfig::RES_LIST_FILE).string() + ": run `torvane-pack reslist` on the tree first");
    const auto old = ReadRecord<ResListTemplate>(text, &error);
    if (!old) return Fail((resDir / ResConfig::RES_LIST_FILE).string() + " is not a resource list: " + error);
    if (!IsVersionText(old->version) || old->url.empty())
        return Fail((resDir / ResConfig::RES_LIST_FILE).string() +
                    " is not a finished resource list (no version or no record address): run `torvane-pack reslist` first");

    ResListTemplate list;
    if (!BuildResList(resDir, ResListInfo{old->version, old->url, old->channel}, list, error)) return Fail(error);

    // Where the record goes: the list's address below the base, when it is there.
    std::string recordName = "version.json";
    if (list.url.rfind(args.baseUrl, 0) == 0 && IsSafeResPath(list.url.substr(args.baseUrl.size())))
        recordName = list.url.substr(args.baseUrl.size());
    else
        std::cout << "note: the list's version record address " << list.url << " is not below " << args.baseUrl
                  << "; the record is written as " << recordName << "\n";
    const fs::path recordFile = outDir / recordName;

    VersionTemplate record;
    std::error_code ec;
    if (fs::exists(recordFile, ec)) {
        if (!ReadText(recordFile, text)) return Fail("cannot read " + recordFile.string());
        auto existing = ReadRecord<VersionTemplate>(text, &error);
        if (!existing) return Fail(recordFile.string() + " is not a version record (left as it is): " + error);
        record = std::move(*existing);
    }

    Version entry;
    entry.versionCode = list.version;
    entry.updateType = args.updateType;
    entry.description = "content " + list.version;
    if (IsPackageType(args.updateType)) {
        entry.url = args.page;
    } else {
        const fs::path versionDir = outDir / list.version;
        fs::remove_all(versionDir, ec);
        for (const ResItemTemplate& item : list.Items()) {
            fs::create_directories((versionDir / item.path).parent_path(), ec);
            fs::copy_file(resDir / item.path, versionDir / item.path, fs::copy_options::overwrite_existing, ec);
            if (ec) return Fail("cannot copy " + item.path + ": " + ec.message());
        }
        if (!WriteFileAtomically(versionDir / ResConfig::RES_LIST_FILE, WriteRecord(list), error)) return Fail(error);
        entry.url = args.baseUrl + list.version + "/";
    }

    std::erase_if(record.versions, [&](const Version& v) { return v.versionCode == entry.versionCode; });
    record.versions.insert(record.versions.begin(), entry);
    if (!record.maxVersion || !IsVersionText(*record.maxVersion) || Newer(list.version, *record.maxVersion))
        record.maxVersion = list.version;
    if (!WriteFileAtomically(recordFile, WriteRecord(record), error)) return Fail(error);

    std::cout << "released " << list.version << " (" << list.Items().size() << " files, update type "
              << args.updateType << ") into " << outDir.string() << "; record " << recordFile.string() << "\n";
    return 0;
}

const PackCommand kRelease{
    "release", "Write a server folder for a Res tree: its files, their res_list_all.txt and the version record",
    [](CommandOptions& cmd) -> std::function<int()> {
        auto args = std::make_shared<ReleaseArgs>();
        cmd.Text("NEW_RES_DIR", args->resDir, "The new Res tree (with its res_list_all.txt)", Need::ExistingDirectory);
        cmd.Text("OUT_DIR", args->outDir, "The server folder", Need::Required);
        cmd.Text("--base-url", args->baseUrl, "Address at which OUT_DIR is served", Need::Required);
        cmd.Number("--update-type", args->updateType, "1/11 update, 2/12 forced package, 3/13 optional package");
        cmd.Text("--page", args->page, "The package page (package types)");
        return [args] { return RunRelease(*args); };
    }};

}  // namespace
