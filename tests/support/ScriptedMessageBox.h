#pragma once
// Answers message boxes from a queue prepared by the test and records every box shown.
#include <deque>
#include <mutex>
#include <vector>

#include "Platform/MessageBoxService.h"

class ScriptedMessageBox : public IMessageBoxService
{
public:
    ScriptedMessageBox() { InstallMessageBoxService(this); }
    ~ScriptedMessageBox() override { InstallMessageBoxService(nullptr); }

    void SetNextAnswer(int answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(answer);
    }

    // With no queued answer the box's default button is pressed.
    int Show(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(request);
        if (m_answers.empty())
            return request.defaultButton;
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    // Forgets the boxes shown so far.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.clear();
    }

    std::vector<MessageBoxRequest> Shown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
};
