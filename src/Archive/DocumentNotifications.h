#pragma once
// The save-state life cycle that the archive and the championship share: the screen's state
// callback, the question to save before a reset, the switch that keeps a clear quiet, and the
// document that its records' change callbacks mark modified. Each kind of document keeps one
// DocumentNotifications for the program, so the screen hears each kind through its own callback.
#include "Archive/DocumentState.h"
#include "Foundation/KVTException.h"

#include <functional>

class DocumentNotifications
{
public:
    // true = saved or cleared, false = modified.
    using StateCallback = std::function<void(bool saved)>;
    // Asks to save and answers whether to go on: false when a save was asked for and not done.
    using SaveQueryCallback = std::function<bool()>;

    void SetStateCallback(StateCallback callback) { m_stateCallback = std::move(callback); }
    void SetSaveQueryCallback(SaveQueryCallback callback) { m_saveQuery = std::move(callback); }

    // Tells the screen, unless a Quiet is alive.
    void Notify(bool saved) const
    {
        if (m_screenNotifications && m_stateCallback)
            m_stateCallback(saved);
    }

    // Moves the state; the screen hears only a change.
    void SetModified(DocumentState& state) const
    {
        if (state == eDocumentModified)
            return;
        state = eDocumentModified;
        Notify(false);
    }

    void SetSaved(DocumentState& state) const
    {
        if (state == eDocumentSaved)
            return;
        state = eDocumentSaved;
        Notify(true);
    }

    // Offers a modified document for saving before it is reset. A save asked for and not done
    // raises SaveNotDoneException, so that the reset and what asked for it stop.
    void QuerySave(DocumentState state) const
    {
        if (state == eDocumentModified && m_saveQuery && !m_saveQuery())
            throw SaveNotDoneException();
    }

    // Turns the screen notifications off while a document is cleared, back on however that ends.
    class Quiet
    {
    public:
        explicit Quiet(DocumentNotifications& notifications) : m_notifications(notifications)
        {
            m_notifications.m_screenNotifications = false;
        }
        ~Quiet() { m_notifications.m_screenNotifications = true; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        DocumentNotifications& m_notifications;
    };

private:
    bool m_screenNotifications = true;
    StateCallback m_stateCallback;
    SaveQueryCallback m_saveQuery;
};

// Makes a document, for as long as it lives, the one that its records' change callbacks mark
// modified: the newest instance (a test's own) takes over and hands back to the one before.
template <typename Document> class DocumentChangeOwner
{
public:
    explicit DocumentChangeOwner(Document* document) : m_document(document), m_previous(Current())
    {
        Current() = document;
    }
    ~DocumentChangeOwner()
    {
        if (Current() == m_document)
            Current() = m_previous;
    }
    DocumentChangeOwner(const DocumentChangeOwner&) = delete;
    DocumentChangeOwner& operator=(const DocumentChangeOwner&) = delete;

    // The records' change callback: a change not yet stored marks the owner modified.
    static void OnRecordChanged(bool stored)
    {
        if (!stored && Current())
            Current()->SetModified();
    }

private:
    static Document*& Current()
    {
        static Document* current = nullptr;
        return current;
    }

    Document* m_document;
    Document* m_previous;
};
