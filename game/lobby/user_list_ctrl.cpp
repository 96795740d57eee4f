/*
 * Draws the user list model as list view items and keeps the selection and the mutes in step with
 * it. Changes go to the model first and Rebuild then recreates the items, so an item's index
 * equals its user's index in the model; clicks and keys go the other way, through SyncSelection.
 * Mutes live in m_mutes, and the model holds just the resulting display names.
 */
#include "game/lobby/user_list_ctrl.h"

#include "common/log.h"

CUserListCtrl::CUserListCtrl() = default;

CUserListCtrl::~CUserListCtrl() { SaveMutes(); }

void CUserListCtrl::onCreateControl() {
    plat::ListView::onCreateControl();
    setView(View::Icon);
    setBkColor(plat::rgb(0, 0, 0));
    setTextColor(plat::rgb(255, 255, 255));
}

// Users already listed were named by the previous mute list, so their names are set again;
// SetMuted edits items in place, which keeps the loop valid.
void CUserListCtrl::LoadMutes(const std::string& player) {
    m_muteFile = CMuteList::FileFor(player);
    m_mutes = m_muteFile ? CMuteList::Load(*m_muteFile) : CMuteList();
    for (const CUserList::Item& item : m_users.Items()) m_users.SetMuted(item.user.name, IsMuted(item.user.name));
    Rebuild();
}

void CUserListCtrl::SaveMutes() const {
    if (m_muteFile) m_mutes.Save(*m_muteFile);
}

int CUserListCtrl::AddUser(const CRealmUser* user) {
    if (!user) return -1;
    m_users.AddUser(*user, IsMuted(user->name));
    Rebuild();
    return 0;
}

void CUserListCtrl::RemoveUser(const std::string& nick) {
    m_users.RemoveUser(nick);
    Rebuild();
}

void CUserListCtrl::RemoveAllUsers() {
    m_users.Clear();
    Rebuild();
}

void CUserListCtrl::SelectUser(const std::string& nick) {
    m_users.Select(nick);
    Rebuild();
    if (onSelectionChanged) onSelectionChanged();
}

bool CUserListCtrl::AddMute(const std::string& nick) {
    if (!m_mutes.Add(m_users.FindUser(nick))) return false;
    m_users.SetMuted(nick, true);
    SaveMutes();
    Rebuild();
    return true;
}

// Works from the nick alone, so a player who is no longer listed can still be unmuted.
bool CUserListCtrl::RemoveMute(const std::string& nick) {
    if (!m_mutes.Remove(nick)) return false;
    m_users.SetMuted(nick, false);
    SaveMutes();
    Rebuild();
    return true;
}

// Until the control exists there is nothing to fill; the model keeps the data. A selected nick
// that is not listed shows as no selection, but stays in the model.
void CUserListCtrl::Rebuild() {
    if (!exists()) return;
    deleteAllItems();
    int selected = -1;
    const auto& items = m_users.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        insertItem(-1, items[i].displayName, items[i].iconIndex, i);
        if (!m_users.SelectedNick().empty() && SameNick(items[i].user.name, m_users.SelectedNick()))
            selected = static_cast<int>(i);
    }
    setSelectedItem(selected);
}

void CUserListCtrl::SyncSelection() {
    const int index = selectedItem();
    const auto& items = m_users.Items();
    const std::string nick =
        index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)].user.name
                                                                      : std::string();
    // An unchanged nick stops here, so onSelectionChanged is not called for a repeated click.
    if (SameNick(nick, m_users.SelectedNick())) return;
    m_users.Select(nick);
    if (onSelectionChanged) onSelectionChanged();
}

void CUserListCtrl::onLButtonDown(plat::Point p, unsigned keys) {
    // The base class moves the selection first; SyncSelection reads the result.
    plat::ListView::onLButtonDown(p, keys);
    SyncSelection();
    const int hit = hitTest(p);
    const auto& items = m_users.Items();
    if (hit < 0 || static_cast<std::size_t>(hit) >= items.size() || !onUserClicked) return;
    const CRealmUser clicked = items[static_cast<std::size_t>(hit)].user;  // the list may change meanwhile
    onUserClicked(clicked);
}

bool CUserListCtrl::onKeyDown(int key, bool repeat) {
    const bool handled = plat::ListView::onKeyDown(key, repeat);
    SyncSelection();
    return handled;
}
