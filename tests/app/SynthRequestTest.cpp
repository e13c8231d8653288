/*
 * Checks that EncodeSynthRequest and DecodeSynthRequest round-trip every field of a request,
 * including an empty event list and a non-ASCII sound font path. It also checks that decoding
 * refuses any byte string that is not exactly one well-formed request.
 */
#include <gtest/gtest.h>

#include "app/SynthRequest.h"

namespace {

EventList SomeEvents() {
    EventList events(4);
    events[0] = {.tick = 0, .key = 60, .status = 0x90, .velocity = 100};
    events[1] = {.tick = 96, .key = 60, .status = 0x80, .velocity = 0};
    // Ticks at and above 1 << 30 need 31 bits, and keys and velocities reach 127, so any narrower
    // field would lose data here.
    events[2] = {.tick = 1 << 30, .key = 127, .status = 0x9F, .velocity = 127};
    events[3] = {.tick = (1 << 30) + 5, .key = 0, .status = 0x8F, .velocity = 1};
    return events;
}

}  // namespace

TEST(SynthRequest, EveryFieldSurvivesTheTrip) {
    const EventList events = SomeEvents();
    const Bytes bytes = EncodeSynthRequest(events, 19, 9050, "sounds/piano é.sf2");
    const std::optional<SynthRequest> request = DecodeSynthRequest(bytes);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->program, 19);
    EXPECT_EQ(request->tempoHundredths, 9050);
    EXPECT_EQ(request->soundFont, "sounds/piano é.sf2");
    ASSERT_EQ(request->events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(request->events[i].tick, events[i].tick) << i;
        EXPECT_EQ(request->events[i].key, events[i].key) << i;
        EXPECT_EQ(request->events[i].status, events[i].status) << i;
        EXPECT_EQ(request->events[i].velocity, events[i].velocity) << i;
    }
    // An empty event list and an empty sound font name must still decode, and must not be refused.
    const std::optional<SynthRequest> empty = DecodeSynthRequest(EncodeSynthRequest({}, 0, 0, ""));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->events.empty());
    EXPECT_EQ(empty->soundFont, "");
}

TEST(SynthRequest, AnythingButExactlyOneRequestIsRefused) {
    const Bytes bytes = EncodeSynthRequest(SomeEvents(), 0, 0, "a.sf2");
    // Every proper prefix, from zero bytes up to one byte short, must be refused.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(DecodeSynthRequest(std::span(bytes).first(size))) << size;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSynthRequest(longer));
    Bytes otherMagic = bytes;
    otherMagic[0] = 'X';
    EXPECT_FALSE(DecodeSynthRequest(otherMagic));
    // A count of events far beyond the bytes that follow.
    Bytes hugeCount = EncodeSynthRequest({}, 0, 0, "");
    // With no events and an empty sound font, the last byte belongs to the event count, so setting
    // it to 0xFF inflates that count.
    hugeCount[hugeCount.size() - 1] = 0xFF;
    EXPECT_FALSE(DecodeSynthRequest(hugeCount));
}
