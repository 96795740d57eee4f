#pragma once
// CGameMessageBox: the game program's own message box - a parchment picture, the text in
// the program's font and picture buttons. Show is the entry through which the program's
// message boxes are offered first; it takes texts of at most 260 characters with the OK
// (style 0) or the Yes/No (style 4) buttons, and leaves everything else to the standard box.
#include <string>
#include <vector>

#include "common/dib.h"
#include "platform/gfx/font.h"
#include "platform/gfx/text.h"
#include "platform/ui/dialog.h"

class CGameMessageBox : public plat::Dialog {
public:
    static constexpr int kTemplateId = 131;
    static constexpr std::size_t kMaxTextLength = 260;
    static constexpr std::size_t kSmallTextLength = 60;     // longer texts get the large box
    static constexpr std::size_t kSmallFontFrom = 151;      // from this length the 18-pixel font
    static constexpr unsigned kStyleOk = 0;
    static constexpr unsigned kStyleYesNo = 4;
    static constexpr int kSizeSmall = 0;
    static constexpr int kSizeLarge = 1;

    // Control ids; each button's pictures are the bitmap resources named after its caption
    // with "U" (up) and "D" (down) behind it.
    static constexpr int kOkButton = 120;
    static constexpr int kNextButton = 121;
    static constexpr int kBackButton = 122;
    static constexpr int kPlayButton = 123;
    static constexpr int kExitButton = 124;
    static constexpr int kYesButton = 1013;
    static constexpr int kNoButton = 1015;

    static constexpr plat::ColorRef kTextColor = plat::rgb(20, 20, 20);

    CGameMessageBox(std::string text, int size, unsigned style, plat::Window* parent, bool defaultNo);
    ~CGameMessageBox() override;

    // Runs the box modally: 6 Yes, 7 No; closed any other way (OK, Escape, closing) the
    // default result: 1 for an OK box, 7 or 6 for a Yes/No box by the default-No flag.
    int DoModal();

    // False (not shown) for a text of more than 260 characters, of more lines than the large
    // box holds, or a message-box type other than OK (0) and Yes/No (4), each with or
    // without the question icon. Otherwise shows the box (large for more than 60 characters
    // or more lines than the small one holds, answering No when closed without an answer)
    // while the modal-box counter is raised, and stores its result. The help id is
    // not used. The box's owner is the parent when given (a screen that is a window of its own
    // while the main window is hidden), else the main window.
    static bool Show(const std::string& text, unsigned type, unsigned helpId, int& result,
                     plat::Window* parent = nullptr);

    const std::string& GetText() const { return m_pages.front(); }
    int GetBoxSize() const { return m_size; }
    unsigned GetBoxStyle() const { return m_style; }
    int GetDefaultResult() const { return m_defaultResult; }
    // The text's font height in pixels: 24, or 18 for a text with a line feed or longer
    // than 150 characters.
    int GetFontHeight() const;
    plat::Rect GetTextRect() const;
    // The text's lines as the box draws them, in the box's coordinates: centred, wrapped
    // between words and inside a word wider than the rectangle (an address), "&" shown as it
    // is. Valid once the box is open (its font is made then).
    plat::TextLayout GetTextLayout() const;
    // The background picture's path (below the home directory).
    std::string GetBackgroundPath() const;

    std::string responderText() const override { return GetText(); }
    int cancelChoice() const override { return m_defaultResult; }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    void onDestroy() override;

private:
    void PlaceButton(int id, const char* caption, plat::Rect rect);
    plat::TextLayout LayOutText(const plat::Font& font) const;

    std::vector<std::string> m_pages;
    int m_size;
    unsigned m_style;
    plat::WindowHandle m_parent;
    int m_defaultResult;
    int m_result;
    int m_currentPage = 0;
    bool m_endedByButton = false;
    CDIB m_background;
    plat::Font m_font;
};
