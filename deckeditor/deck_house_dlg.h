#pragma once
// CDeckHouseDlg: the deck gets its house and name. Twelve house pictures to click, each
// showing its highlight, its nation and a description; the name box; OK and Cancel.
// OK wants a house and a name that can name the deck's file.
#include <array>
#include <memory>
#include <string>

#include "common/sprite.h"
#include "deckeditor/mask_edit.h"
#include "platform/gfx/font.h"
#include "platform/ui/dialog.h"

class CDeckHouseDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 228;
    static constexpr int kNameEdit = 1195;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 610;
    static constexpr const char* kNoHouseText = "Choose a house for your deck.";
    static constexpr const char* kBadNameText = "Give your deck a name made of letters, digits and blanks.";

    CDeckHouseDlg(std::string name, int house, plat::Window* parent);
    ~CDeckHouseDlg() override;

    const std::string& GetName() const { return m_name; }
    // 1..12; the alternative descriptions count as their house.
    int GetHouse() const { return m_house > 12 ? m_house - 12 : m_house; }
    // 1..24 (13..24 for the alternative descriptions), 0 for none.
    int GetSelection() const { return m_house; }

    static plat::Rect HouseRect(int house);
    static plat::Rect OkRect() { return {585, 530, 760, 559}; }
    static plat::Rect CancelRect() { return {585, 565, 760, 594}; }
    // The name as it would be stored: blanks trimmed at both ends; empty when it cannot
    // be a deck name.
    static std::string CleanName(const std::string& name);

    int DoModal() { return doModal(m_parent); }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onOK() override;
    void onCancel() override;

private:
    plat::Window* m_parent;
    std::string m_name;
    std::string m_openName;
    int m_house;
    int m_openHouse;
    CMaskEdit m_edit;
    plat::Font m_font{"Arial", 15};
    plat::Font m_textFont{"Arial", 13};
    CSprite m_background;
    CSprite m_ok;
    CSprite m_cancel;
    std::array<CSprite, 12> m_highlights;
    std::array<CSprite, 25> m_nations;
    std::array<std::string, 24> m_descriptions;
};
