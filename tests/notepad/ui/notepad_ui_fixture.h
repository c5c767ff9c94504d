#pragma once
// The notepad feature over a stand-in main window, a cloud stand-in with a
// login switch, and scripted answers for every dialog it opens.
#include "notepad/notepad_fixture.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "notepad/ui/notepad_feature.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <deque>

namespace brindle::test {

class FakeNotepadCloud : public NotepadCloudPort {
public:
    struct SyncCall {
        QString mode;
        QString module;
        QStringList files;
        bool has_refresh = false;
        QWidget* parent = nullptr;
    };
    bool logged_in_ = true;
    std::vector<SyncCall>* calls_ = nullptr;

    bool present() const override { return true; }
    bool is_logged_in() const override { return logged_in_; }
    void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                    std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent) override
    {
        calls_->push_back({mode, module, files, static_cast<bool>(refresh_ui), parent});
        if (mode == u"download") {
            reload_fn();
            if (refresh_ui)
                refresh_ui();
        }
    }
};

struct ShownBox {
    QString title;
    QString text;
};

class NotepadUiFixture : public NotepadFixture {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeNotepadCloud>();
        fake->calls_ = &sync_calls_;
        cloud_ = fake.get();
        feature_ = std::make_unique<NotepadFeature>(NotepadHost{&main_window_, &config_, {}}, std::move(fake));
        set_dialog_answer_hook([this](QDialog& dialog) { answer(dialog); });
    }
    void TearDown() override
    {
        feature_.reset();
        set_dialog_answer_hook({});
    }

    // Next dialog's answer; message boxes without a script are logged and
    // closed with their first button, other dialogs are rejected.
    void script(std::function<void(QDialog&)> handler) { scripted_.push_back(std::move(handler)); }
    static void click(QMessageBox& box, QMessageBox::StandardButton which) { box.button(which)->click(); }

    void answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes_.push_back({box->windowTitle(), box->text()});
        if (!scripted_.empty()) {
            auto handler = std::move(scripted_.front());
            scripted_.pop_front();
            handler(dialog);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            box->buttons().first()->click();
        else
            dialog.reject();
    }

    QWidget main_window_;
    Config config_;
    FakeNotepadCloud* cloud_ = nullptr;
    std::vector<FakeNotepadCloud::SyncCall> sync_calls_;
    std::unique_ptr<NotepadFeature> feature_;
    std::deque<std::function<void(QDialog&)>> scripted_;
    std::vector<ShownBox> boxes_;
};

} // namespace brindle::test
