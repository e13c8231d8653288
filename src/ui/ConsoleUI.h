#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Numbered text menus on the console. Each entry either runs an action or makes another
// menu current; the entries are answered by typing their number.

struct MenuItem {
    static constexpr std::int32_t Action = 0;
    static constexpr std::int32_t GoTo = 1;

    MenuItem(std::string itemTitle, std::function<void()> itemAction)
        : title(std::move(itemTitle)), action(std::move(itemAction)) {}

    std::string title;
    std::function<void()> action;  // run when chosen and kind is Action
    // Action or GoTo; any other value makes choosing the item only redraw the menu.
    std::int32_t kind = Action;
    std::int32_t target = 0;  // the menu a GoTo item makes current
};

// Item 0 is the title line; it is chosen by typing 0 like any other item.
using Menu = std::vector<MenuItem>;

// What one line typed at a menu asks for.
struct MenuChoice {
    enum class Kind { Quit, Item, Invalid };
    Kind kind = Kind::Invalid;
    std::size_t item = 0;
};

// "/q" or "/Q" exactly quits; otherwise the leading number of the line (leading
// whitespace and a sign allowed, the rest ignored) must name one of `itemCount` items,
// the title item 0 included.
MenuChoice ReadMenuChoice(std::string_view line, std::size_t itemCount);

class CConsoleUI {
public:
    CConsoleUI() = default;
    virtual ~CConsoleUI() = default;
    // Actions capture the object, so it must stay where it was built.
    CConsoleUI(const CConsoleUI&) = delete;
    CConsoleUI& operator=(const CConsoleUI&) = delete;

    // Fills `menus`: menu 0 and every GoTo target must exist, and every Action item,
    // the title item included, must have an action.
    virtual void BuildMenus() = 0;

    // Shows menu 0 and handles choices until the user quits, an action sets `quit`, or
    // standard input ends. Returns 1.
    int Run();

    std::map<std::int32_t, Menu> menus;
    bool quit = false;  // set by an action to end the run once it returns
};
