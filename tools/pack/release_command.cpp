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
//
// --sign-key FILE (an Ed25519 private key from torvane-pack keygen) also writes
// OUT_DIR/<version>/res_list_all.txt.sig: the signature of the list and of a release number one
// above the highest already in OUT_DIR (or --release-number N, which must be above it). Clients
// whose package configuration holds the public key install only lists signed so.
#include "command.h"
#include "res_list_writer.h"

#include "engine/crypto/signature.h"
#include "engine/io/read_file.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_path.h"
#include "launch/update_state.h"
#include "launch/version_template.h"
#include "resload/res_config.h"

#include <algorithm>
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
    std::string signKey;
    std::int64_t releaseNumber = 0;  // 0: one above the highest in OUT_DIR
};

// The highest release number signed into the server folder so far (0 when none).
std::int64_t HighestRelease(const fs::path& outDir) {
    std::int64_t highest = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(outDir, ec)) {
        const fs::path sig = entry.path() / (ResConfig::RES_LIST_FILE + kReleaseSignatureSuffix);
        std::string text;
        if (!entry.is_directory(ec) || !engine::ReadWholeFile(sig.string(), text)) continue;
        if (const auto signature = ReadReleaseSignature(text)) highest = std::max(highest, signature->release);
    }
    return highest;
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

bool IsPackageType(int type) { return type == 2 || type == 3 || type == 12 || type == 13; }

bool IsKnownType(int type) { return type == 1 || type == 11 || IsPackageType(type); }

int ReleaseFailed(const std::string& message) {
    std::cerr << "torvane-pack release: " << message << "\n";
    return 1;
}

int RunRelease(ReleaseArgs args) {
    if (!IsKnownType(args.updateType))
        return ReleaseFailed(
            "--update-type must be 1 or 11 (update), 2 or 12 (forced package), 3 or 13 (optional package)");
    if (IsPackageType(args.updateType) && args.page.empty())
        return ReleaseFailed("a package type needs --page, the page the client opens");
    if (args.baseUrl.empty()) return ReleaseFailed("--base-url is empty");
    if (args.baseUrl.back() != '/') args.baseUrl += '/';

    const fs::path resDir = args.resDir;
    const fs::path outDir = args.outDir;
    std::string text, error;
    std::string signingKey;
    if (!args.signKey.empty()) {
        if (IsPackageType(args.updateType))
            return ReleaseFailed("--sign-key signs a content list; a package type has none");
        if (!engine::ReadWholeFile(args.signKey, signingKey, &error)) return ReleaseFailed(error);
        std::string probe;
        if (!engine::Sign(signingKey, "probe", probe, &error)) return ReleaseFailed(args.signKey + ": " + error);
    }
    const std::int64_t highest = HighestRelease(outDir);
    if (args.releaseNumber != 0 && args.releaseNumber <= highest)
        return ReleaseFailed("--release-number " + std::to_string(args.releaseNumber) +
                             " is not above the highest release in " + outDir.string() + " (" +
                             std::to_string(highest) + "): clients would refuse it");
    const std::int64_t release = args.releaseNumber != 0 ? args.releaseNumber : highest + 1;
    if (!engine::ReadWholeFile((resDir / ResConfig::RES_LIST_FILE).string(), text))
        return ReleaseFailed("no " + (resDir / ResConfig::RES_LIST_FILE).string() +
                             ": run `torvane-pack reslist` on the tree first");
    const auto old = ReadRecord<ResListTemplate>(text, &error);
    if (!old) return ReleaseFailed((resDir / ResConfig::RES_LIST_FILE).string() + " is not a resource list: " + error);
    if (!IsVersionText(old->version) || old->url.empty())
        return ReleaseFailed(
            (resDir / ResConfig::RES_LIST_FILE).string() +
            " is not a finished resource list (no version or no record address): run `torvane-pack reslist` first");

    ResListTemplate list;
    if (!BuildResList(resDir, ResListInfo{old->version, old->url, old->channel}, list, error))
        return ReleaseFailed(error);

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
        if (!engine::ReadWholeFile(recordFile.string(), text))
            return ReleaseFailed("cannot read " + recordFile.string());
        auto existing = ReadRecord<VersionTemplate>(text, &error);
        if (!existing) return ReleaseFailed(recordFile.string() + " is not a version record (left as it is): " + error);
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
            if (ec) return ReleaseFailed("cannot copy " + item.path + ": " + ec.message());
        }
        const std::string listText = WriteRecord(list);
        if (!WriteFileAtomically(versionDir / ResConfig::RES_LIST_FILE, listText, error)) return ReleaseFailed(error);
        if (!signingKey.empty()) {
            ReleaseSignature signature;
            signature.release = release;
            if (!engine::Sign(signingKey, SignedReleaseMessage(release, listText), signature.signature, &error))
                return ReleaseFailed(error);
            const fs::path sigFile = versionDir / (ResConfig::RES_LIST_FILE + kReleaseSignatureSuffix);
            if (!WriteFileAtomically(sigFile, WriteReleaseSignature(signature), error)) return ReleaseFailed(error);
            std::cout << "signed " << list.version << " as release " << release << ": " << sigFile.string() << "\n";
        }
        entry.url = args.baseUrl + list.version + "/";
    }

    std::erase_if(record.versions, [&](const Version& v) { return v.versionCode == entry.versionCode; });
    record.versions.insert(record.versions.begin(), entry);
    if (!record.maxVersion || !IsVersionText(*record.maxVersion) || Newer(list.version, *record.maxVersion))
        record.maxVersion = list.version;
    if (!WriteFileAtomically(recordFile, WriteRecord(record), error)) return ReleaseFailed(error);

    std::cout << "released " << list.version << " (" << list.Items().size() << " files, update type " << args.updateType
              << ") into " << outDir.string() << "; record " << recordFile.string() << "\n";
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
        cmd.Text("--sign-key", args->signKey, "Ed25519 private key (PEM) to sign the list with", Need::ExistingFile);
        cmd.Number("--release-number", args->releaseNumber,
                   "Release number to sign (default: one above the highest in OUT_DIR)", Need::Positive);
        return [args] { return RunRelease(*args); };
    }};

}  // namespace
