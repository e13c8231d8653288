#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "harmony/ChordVocabulary.h"

struct NamedChord {
    std::string name;  // as the list gives it, a replaced "?" chord by its drawn name
    ParsedChord chord;
};

// The chords of a piece in order, counts expanded. A song names a handful of chords
// hundreds of thousands of times: each distinct name is kept once and every entry is a
// four-byte reference to it, so a long piece holds megabytes less and copies no names.
// Reads like a list of NamedChord; entries are added, never changed.
class ChordList {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NamedChord;
        using difference_type = std::ptrdiff_t;
        using pointer = const NamedChord*;
        using reference = const NamedChord&;

        Iterator() = default;
        Iterator(const ChordList* list, std::size_t at) : list_(list), at_(at) {}
        reference operator*() const { return (*list_)[at_]; }
        pointer operator->() const { return &(*list_)[at_]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return *this += 1; }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator--(int) {
            Iterator before = *this;
            --*this;
            return before;
        }
        Iterator& operator+=(difference_type n) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        difference_type operator-(const Iterator& other) const {
            return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        std::strong_ordering operator<=>(const Iterator& other) const { return at_ <=> other.at_; }

    private:
        const ChordList* list_ = nullptr;
        std::size_t at_ = 0;
    };

    ChordList() = default;
    ChordList(std::initializer_list<NamedChord> chords) {
        for (const NamedChord& chord : chords) push_back(chord);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const NamedChord& operator[](std::size_t at) const { return distinct_[entries_[at]]; }
    const NamedChord& at(std::size_t at) const { return distinct_[entries_.at(at)]; }
    const NamedChord& front() const { return (*this)[0]; }
    const NamedChord& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    void reserve(std::size_t count) { entries_.reserve(count); }
    // Appends `count` entries of the chord `name` reads as.
    void Append(const std::string& name, const ParsedChord& chord, std::size_t count = 1);
    void push_back(const NamedChord& chord) { Append(chord.name, chord.chord); }

private:
    // The entry of `name` when the list knows only a few chords; nothing when it is new
    // to them or there are too many to scan.
    std::optional<std::uint32_t> FindAmongFew(const std::string& name) const;

    std::vector<NamedChord> distinct_;
    std::unordered_map<std::string, std::uint32_t> byName_;
    std::vector<std::uint32_t> entries_;
};

static_assert(std::random_access_iterator<ChordList::Iterator>);
