#pragma once
// The pages the programs open on the web server ("urls?<Page>"), and the index at "/".
// Top Ten comes from the records, help pages from the installation's help texts; the
// others are plain pages that say what this server offers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/store.h"

namespace orv_server {

// The page's HTML; nothing for a page the programs never open (the caller tries its own
// folder of pages, then answers 404). `helpDir` is the installation's Help folder.
std::optional<std::string> SitePage(std::string_view page, Store& store, const std::filesystem::path& helpDir);

// "/": every page with a link to it.
std::string SiteIndex();

// Text as HTML content.
std::string HtmlEscape(std::string_view text);

}  // namespace orv_server
