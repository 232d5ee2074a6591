#pragma once
// Answers file dialogs from a queue prepared by the test and records every request, so a test
// can check the title, filters and start folder a screen asks with.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FileDialogService.h"

class RecordingFileDialogs : public IFileDialogService
{
public:
    struct Shown
    {
        bool save;
        FileDialogRequest request;
    };

    RecordingFileDialogs() { InstallFileDialogService(this); }
    ~RecordingFileDialogs() override { InstallFileDialogService(nullptr); }

    void SetNextPath(const std::string& path) { Push(path); }
    void SetNextCancel() { Push(std::nullopt); }

    // With nothing queued the dialog is cancelled.
    std::optional<std::string> Open(const FileDialogRequest& request) override { return Answer(false, request); }
    std::optional<std::string> Save(const FileDialogRequest& request) override { return Answer(true, request); }

    std::vector<Shown> AllShown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    void Push(std::optional<std::string> answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    std::optional<std::string> Answer(bool save, const FileDialogRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back({save, request});
        if (m_answers.empty())
            return std::nullopt;
        auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_answers;
    std::vector<Shown> m_shown;
};
