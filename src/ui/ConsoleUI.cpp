/*
 * Runs numbered menus kept in a map. Run looks up the current menu, draws it, reads one line and
 * lets ReadMenuChoice classify it; an Action item runs a copy of its function, and a GoTo item
 * changes the current menu. The loop ends on a quit answer, at the end of input, or once an action
 * sets `quit`.
 */
#include "ui/ConsoleUI.h"

#include <cassert>
#include <iostream>

#include "ui/Console.h"
#include "util/TextUtil.h"

namespace {

enum class MenuOutcome { ShowAgain, Quit };

// Item k is printed with the number k, so the number typed is the item's index; item 0 is printed
// as the heading.
void DrawMenu(const Menu& menu) {
    ClearScreen();
    std::cout << "\n" << menu[0].title << "\n\n";
    for (std::size_t k = 1; k < menu.size(); ++k) {
        std::cout << "   " << k << ". " << menu[k].title << "\n";
    }
    std::cout << "\nChoose a menu option (/q to quit): ";
}

}  // namespace

MenuChoice ReadMenuChoice(std::string_view line, std::size_t itemCount) {
    if (line == "/q" || line == "/Q") return {MenuChoice::Kind::Quit, 0};
    int value = 0;
    // A negative value is refused before the cast, where it would wrap; with 3 items, "2" chooses
    // item 2 and "3" is Invalid.
    if (!ReadLeadingInt(line, value) || value < 0 || static_cast<std::size_t>(value) >= itemCount) {
        return {MenuChoice::Kind::Invalid, 0};
    }
    return {MenuChoice::Kind::Item, static_cast<std::size_t>(value)};
}

int CConsoleUI::Run() {
    std::int32_t current = 0;
    for (;;) {
        const auto found = menus.find(current);
        assert(found != menus.end());
        if (found == menus.end()) return 1;
        const Menu& menu = found->second;
        DrawMenu(menu);
        std::string line;
        // Without more input nobody can ever choose again: leave as "/q" would.
        if (!ReadLine(line)) return 1;
        const MenuChoice choice = ReadMenuChoice(line, menu.size());
        if (choice.kind == MenuChoice::Kind::Quit) return 1;
        if (choice.kind == MenuChoice::Kind::Invalid) {
            std::cout << "Error! Invalid option.\n";
            PauseBriefly();
            continue;
        }
        const MenuItem& item = menu[choice.item];
        if (item.kind == MenuItem::Action) {
            // A copy, so an action that rebuilds the menus cannot pull its own code away.
            const std::function<void()> action = item.action;
            action();
        } else if (item.kind == MenuItem::GoTo) {
            current = item.target;
        }
        if (quit) return 1;
    }
}
