#pragma once
// A private data folder with the fake encryption box installed, and a store
// whose disk writes can be counted and made to fail.
#include "Calendar/core/notepad_disk_store.h"
#include "notepad/notepad_manager.h"
#include "support/fake_crypto_box.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

namespace brindle::test {

class NotepadFixture : public ::testing::Test {
protected:
    // A store over the real disk functions, with a switch that fails writes
    // as a full disk does.
    NotepadManager make_store()
    {
        return NotepadManager(notepad_disk_read, [this](const Json& notes) -> std::optional<NotepadWriteFailure> {
            ++writes_;
            if (fail_writes_)
                return NotepadWriteFailure(QStringLiteral("保存记事本失败：磁盘已满"), true);
            return notepad_disk_write_failure(notes);
        });
    }

    static Json parse(const char* text) { return Json::parse(text); }

    // notepad.json holding these notes, written as the program writes it.
    static void seed(const char* notes_json) { ASSERT_EQ(notepad_disk_write(parse(notes_json)), std::nullopt); }

    // A store (see make_store) loaded from notepad.json holding these notes.
    NotepadManager store_holding(const char* notes_json)
    {
        seed(notes_json);
        NotepadManager store = make_store();
        EXPECT_TRUE(store.reload());
        return store;
    }

    TempDataDir data_;
    FakeCryptoBox box_;
    ScopedCryptoBox installed_{box_};
    bool fail_writes_ = false;
    int writes_ = 0;
};

} // namespace brindle::test
