#pragma once
// The screen interface: all the application's screen table knows of a screen. Every
// screen object carries one as a member. The view variant serves the screens that are
// views of the main frame (splash, login, contents, lobby), the dialog variant the duel
// window, a top-level dialog of its own.
//
// Screen objects belong to themselves: they are made with new, and the end of their
// window (Destroy, or the main frame going) deletes them. An interface that goes tells the
// application, so no slot of the table keeps a screen that is gone.
namespace plat {
class Window;
}

class CVelmoraDoc;
class CVelmoraView;
class CVelmoraDialog;

class CSwitchableView {
public:
    CSwitchableView() = default;
    virtual ~CSwitchableView();
    CSwitchableView(const CSwitchableView&) = delete;
    CSwitchableView& operator=(const CSwitchableView&) = delete;

    virtual void OnEnter() {}
    virtual void OnEscape() {}
    virtual bool CanLeave() { return true; }
    virtual CVelmoraDoc* GetDocument() = 0;
    // Takes the screen down: its window, and the screen object with this interface.
    virtual void Destroy() = 0;
    // Makes the screen's window, hidden; sets the activated flag either way.
    virtual bool Activate(int index);
    virtual plat::Window* GetWnd() = 0;
    // Frees what the screen can load again when it is shown next.
    virtual void Release() {}

    bool IsActivated() const { return m_activated != 0; }

protected:
    int m_activated = 0;
};

// Child id of a screen view in the main frame: the first pane's id plus the screen index.
constexpr int kFirstPaneId = 0xE900;

class CSwitchableFormView : public CSwitchableView {
public:
    explicit CSwitchableFormView(CVelmoraView& view) : m_view(view) {}

    void OnEnter() override;
    void OnEscape() override;
    bool CanLeave() override;
    CVelmoraDoc* GetDocument() override;
    void Destroy() override;
    // Creates the view's window as a hidden child of the main window with the child id
    // kFirstPaneId + index and the main window's document, then its initial update.
    // False when there is no main window or the window cannot be made.
    bool Activate(int index) override;
    plat::Window* GetWnd() override;
    void Release() override;

private:
    CVelmoraView& m_view;
};

class CSwitchableDialogView : public CSwitchableView {
public:
    CSwitchableDialogView(CVelmoraDialog& dialog, int templateId, CVelmoraDoc* document)
        : m_dialog(dialog), m_templateId(templateId), m_document(document) {}

    void OnEnter() override;
    void OnEscape() override;
    CVelmoraDoc* GetDocument() override { return m_document; }
    void Destroy() override;
    // Creates the dialog modeless without an owner; false when that fails.
    bool Activate(int index) override;
    plat::Window* GetWnd() override;

    int GetTemplateId() const { return m_templateId; }

private:
    CVelmoraDialog& m_dialog;
    int m_templateId;
    CVelmoraDoc* m_document;
};
