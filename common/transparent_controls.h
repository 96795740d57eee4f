#pragma once
// Controls that sit on the screens' background pictures: text drawn without a background
// (the picture shows through) or in fixed colours, and the chat and login inputs.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/static_control.h"

class CMsg;

// Static text in a colour of its own; transparent (the default) leaves the background to
// the parent's picture, otherwise the text cells are filled with the background colour.
class CTransparentStatic : public plat::Static {
public:
    CTransparentStatic() = default;
    explicit CTransparentStatic(plat::ColorRef textColor) : m_textColor(textColor) {}

    void SetTransparent(bool transparent);
    void SetTextColor(plat::ColorRef color);
    void SetBackgroundColor(plat::ColorRef color);
    bool IsTransparent() const { return m_transparent; }

protected:
    void onCtlColor(plat::ControlColors& c) override;

private:
    bool m_transparent = true;
    plat::ColorRef m_textColor = plat::rgb(0, 0, 0);
    plat::ColorRef m_backgroundColor = plat::rgb(255, 255, 255);
};

// A list box in yellow text over the parent's picture.
class CTransparentListBox : public plat::ListBox {
public:
    static constexpr plat::ColorRef kTextColor = plat::rgb(255, 255, 0);
    // Invalidates the list box's area of the parent, so the picture beneath is repainted.
    void InvalidateParentArea(bool erase);

protected:
    void onCtlColor(plat::ControlColors& c) override;
};

// The chat display: a click only works its scroll bar and never takes the focus.
class CChatRichEdit : public plat::RichEdit {
public:
    static constexpr unsigned kEffectBold = 1;
    static constexpr unsigned kEffectItalic = 2;
    static constexpr plat::ColorRef kTextColor = plat::rgb(255, 0, 0);
    static constexpr std::size_t kMaxFaceLength = 31;

    // The background colour and the default format: red text in the program's font face
    // (at most 31 characters), the height in pixels and the effects (kEffect...).
    void SetDefaultFormat(int height, unsigned effects, plat::ColorRef background);
};

// An edit in black on light grey (245, 245, 245).
class CTransparentEdit : public plat::Edit {
public:
    static constexpr plat::ColorRef kTextColor = plat::rgb(0, 0, 0);
    static constexpr plat::ColorRef kBackgroundColor = plat::rgb(245, 245, 245);

protected:
    void onCtlColor(plat::ControlColors& c) override;
};

// The chat input: Return sends the text as a chat message from the stored nick through the
// dispatcher (delivered locally too) and clears the field, also when it is empty.
class CChatInputEdit : public CTransparentEdit {
public:
    // Makes the chat message of a nick and a text; the lobby client provides it.
    using MessageMaker = std::function<std::unique_ptr<CMsg>(const std::string& nick, const std::string& text)>;
    static void SetMessageMaker(MessageMaker maker);

    void SetNick(std::string nick) { m_nick = std::move(nick); }
    const std::string& GetNick() const { return m_nick; }
    bool wantsKey(int key) const override;

protected:
    bool onChar(char32_t ch) override;

private:
    std::string m_nick;
};

// The login screen's input: characters of the forbidden set are dropped as they are typed
// (pasted text is not filtered), line breaks too unless allowed, and with Tab notification
// a Tab sends the parent a Command with id kTabCommand and the edit's control id as lParam.
class CFilterEdit : public plat::Edit {
public:
    static constexpr int kTabCommand = 7171;

    bool Create(unsigned style, const plat::Rect& rect, plat::Window& parent, int id, bool tabNotify, bool second,
                bool newlineAllowed);
    void SetForbiddenCharacters(std::string characters) { m_forbidden = std::move(characters); }
    void SetColors(plat::ColorRef background, plat::ColorRef text);
    bool wantsKey(int key) const override;
    bool GetSecondFlag() const { return m_second; }

protected:
    void onCtlColor(plat::ControlColors& c) override;
    bool onKeyDown(int key, bool repeat) override;
    bool onChar(char32_t ch) override;

private:
    plat::ColorRef m_background = plat::rgb(255, 255, 255);
    plat::ColorRef m_text = plat::rgb(0, 0, 0);
    bool m_tabNotify = false;
    bool m_second = false;
    bool m_newlineAllowed = false;
    std::string m_forbidden;  // UTF-8
};
