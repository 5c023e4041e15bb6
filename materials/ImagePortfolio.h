// The image portfolio that is open, one at a time, and its current item; the items its panel
// lists. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "materials/PortfolioFile.h"

class CImageListItem;
struct ImageListSource;

// The open image portfolio, or null.
portfolio_port* current_image_portfolio();
// Opens the portfolio at the path in place of the open one; false, the open one kept current,
// when it cannot be opened or is not an image portfolio.
bool open_portfolio(const std::string& path);
// As open_portfolio, the file made empty first when there is none.
bool open_image_portfolio(const std::string& path);
void close_image_portfolio();
// The open portfolio's folder, or empty.
std::string current_image_portfolio_folder();

// The current item: its name and record (a null record: look it up by name when needed).
void set_portfolio(attr_pointer where, ConstStr255Param name);
attr_pointer current_portfolio_item();
const UInt8* current_portfolio_item_name();

// The listed images of the current portfolio in file order, each with a 30 x 30 icon cut from
// the middle of its preview; images without a preview are left out.
void fill_image_list(std::vector<std::unique_ptr<CImageListItem>>& items);
// Installs the image list panel's source, the current portfolio's images; how an item is
// placed into a document (dragged out, or double-clicked) comes from placing's dropped, outline
// and placed_in_view.
void install_image_portfolio_list(const ImageListSource& placing);
