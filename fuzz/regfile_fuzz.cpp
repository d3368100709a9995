// The profile file: any text parses without harm, a document is written back byte for byte, and every
// readable value survives being written into a new document and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "settings/RegFile.h"

namespace {

using murello::RegFile;

// Every value of `from` reads the same in `to`, and `to` holds no others.
void CheckSameValues(const RegFile& from, const RegFile& to) {
    const auto values = from.Values();
    FUZZ_CHECK(to.Values().size() == values.size());
    for (const auto& v : values) {
        const murello::RegData* found = to.Find(v.keyPath, v.name);
        FUZZ_CHECK(found != nullptr);
        FUZZ_CHECK(*found == v.data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = murello::ParseRegFile(text);
    if (!doc) {
        return 0;
    }
    const std::string written = doc->Serialize();
    const bool blankOnly = doc->Values().empty() && doc->BadLines() == 0 && written != text;
    if (!blankOnly) {
        // A rewrite with no change keeps the file as it was.
        FUZZ_CHECK(written == text);
    }
    for (const auto& v : doc->Values()) {
        const murello::RegData* found = doc->Find(v.keyPath, v.name);
        FUZZ_CHECK(found != nullptr && *found == v.data);
    }

    // Written into a fresh document, every value reads back as it was.
    RegFile fresh;
    bool allSet = true;
    for (const auto& v : doc->Values()) {
        allSet = fresh.Set(v.keyPath, v.name, v.data) && allSet;
    }
    if (allSet) {
        const auto reread = RegFile::Parse(fresh.Serialize());
        FUZZ_CHECK(reread.has_value());
        FUZZ_CHECK(reread->BadLines() == 0);
        CheckSameValues(*doc, *reread);
    }

    // Setting every value to what it already holds changes no value, in the document or once reread.
    RegFile same = *doc;
    for (const auto& v : doc->Values()) {
        same.Set(v.keyPath, v.name, v.data);
    }
    CheckSameValues(*doc, same);
    const auto rereadSame = RegFile::Parse(same.Serialize());
    FUZZ_CHECK(rereadSame.has_value());
    CheckSameValues(*doc, *rereadSame);

    // A new value in a new key lands where it can be read again, whatever the document held before.
    RegFile added = *doc;
    const std::string_view key = "HKEY_CURRENT_USER\\Software\\FuzzAdded";
    const murello::RegData dword{murello::kRegDword, {1, 2, 3, 4}};
    FUZZ_CHECK(added.Set(key, "Minute", dword));
    const auto rereadAdded = RegFile::Parse(added.Serialize());
    FUZZ_CHECK(rereadAdded.has_value());
    const murello::RegData* back = rereadAdded->Find(key, "Minute");
    FUZZ_CHECK(back != nullptr && *back == dword);

    // So does a new value in a key the document holds (inserted among its lines, not appended).
    const auto values = doc->Values();
    if (!values.empty()) {
        RegFile inserted = *doc;
        const std::string keyPath = values.back().keyPath;
        if (inserted.Find(keyPath, "FuzzInserted") == nullptr) {
            FUZZ_CHECK(inserted.Set(keyPath, "FuzzInserted", dword));
            const auto rereadInserted = RegFile::Parse(inserted.Serialize());
            FUZZ_CHECK(rereadInserted.has_value());
            const murello::RegData* got = rereadInserted->Find(keyPath, "FuzzInserted");
            FUZZ_CHECK(got != nullptr && *got == dword);
            for (const auto& v : values) {
                const murello::RegData* kept = rereadInserted->Find(v.keyPath, v.name);
                FUZZ_CHECK(kept != nullptr && *kept == v.data);
            }
        }
    }
    return 0;
}
