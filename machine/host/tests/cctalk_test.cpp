/*
 * Checks the ccTalk side of the machine host and the classic sample engine behind its player. The
 * ccTalk tests install a device set in a scripted machine, write device registers directly and
 * watch the host's masks, note decisions and pairing phase, with machine time passing through
 * runSlice. The sample test needs no machine: it drives the engine by requests to the player and
 * one direct ADPCM start, and reads the voices back.
 */
#include <gtest/gtest.h>

#include "devices/cctalkset.h"
#include "fakemachine.h"
#include "machine/host/sampleengine.h"
#include "sound/core/sample.h"

TEST(CcTalk, TheSetGivesTheMasksAndTheNoteValidator)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.setCcTalkSet(buildMpu5CcTalk());
    ASSERT_TRUE(h.hasCcTalk());
    EXPECT_EQ(h.ccTalkBus->effects, &h.cabinetSounds);
    h.setCcTalkDesMask(0x0F);
    EXPECT_EQ(h.ccTalkDesMask(), 0x0F);
    h.setCcTalkPairedMask(3);
    EXPECT_EQ(h.ccTalkBus->trustedMask, 3u);
    EXPECT_EQ(h.ccTalkPairedMask(), 3);
    EXPECT_FALSE(h.hasNoteValidator()); // no validator hook: the machine takes notes another way
    h.board.inputs.noteValidator = [](int) {};
    EXPECT_TRUE(h.hasNoteValidator());
    EXPECT_EQ(h.machineNoteValidator(), h.ccTalkSet->note.get());

    Z20CcTalkNote& note = *h.ccTalkSet->note;
    struct Case {
        uint8_t master;
        uint16_t mask;
        int n;
        bool accepted;
    };
    // Note n needs a non-zero master value and bit n - 1 of the mask: note 16 is taken with
    // 0x8000, while note 2 fails with 0x0001. Notes 0 and 17 have no bit and are refused even with
    // 0xFFFF.
    const Case cases[] = {
        {1, 0x0001, 1, true},  {1, 0x0001, 2, false},  {0, 0xFFFF, 1, false},
        {1, 0x8000, 16, true}, {1, 0xFFFF, 17, false}, {1, 0xFFFF, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        note.r.masterInhibit = c.master;
        note.r.inhibitMask = c.mask;
        EXPECT_EQ(h.noteAccepted(c.n), c.accepted);
    }

    // The payout setting and the DES mask reach every device of the set.
    h.ccTalkBus->bnvKeys[0][0] = 5;
    // The key was put in the bus's slot 0 beforehand, so finding 5 in the note device shows that
    // configuring copies it over.
    h.configureCcTalkSet(3, 60);
    EXPECT_EQ(note.r.bnvKey[0], 5);
}

TEST(CcTalk, PairingRunsFromTheSliceAndClosesTheDoorsWhenDone)
{
    struct Case {
        const char* name;
        int32_t moneyIn;
        bool pairs;
    };
    for (const Case& c :
         {Case{"a fresh session pairs", 0, true}, Case{"money taken: no pairing", 100, false}}) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.setCcTalkSet(buildMpu5CcTalk());
        h.cabinetType = 1; // the door key drives switch 8
        h.ccTalkDes = 0x0F;
        h.meterTotalIn = c.moneyIn;
        Z20CcTalkNote& note = *h.ccTalkSet->note;
        note.r.encAnswered = 1;
        note.diagBadRun = 16; // the game cannot talk to it
        // One step is one second at 1 MHz, so the 46 seconds further down take 46 steps.
        m.cyclesPerStep = 1000000;
        h.runSlice(1000000);
        // Phase 1 is pairing in progress and 2 is finished. Money already taken goes straight to
        // 2, with no reset and the door switch left open.
        EXPECT_EQ(h.ccTalkPairingPhase(), c.pairs ? 1 : 2);
        EXPECT_EQ(m.closed(8), c.pairs);
        EXPECT_EQ(m.drv->resets, c.pairs ? 1 : 0);
        if (!c.pairs)
            continue;
        EXPECT_NE(h.ccTalkBus->trustedMask, 0u);
        h.runSlice(46000000); // settles after 45 s of machine time without a change
        EXPECT_EQ(h.ccTalkPairingPhase(), 2);
        EXPECT_EQ(h.ccTalkBus->trustedMask, 0u);
        EXPECT_FALSE(m.closed(8));
    }

    ScriptedMachine m;
    MachineHost& h = m.host();
    h.setCcTalkSet(buildMpu5CcTalk());
    h.setCcTalkAutoPair(false);
    h.ccTalkDes = 0x0F;
    h.ccTalkSet->note->r.encAnswered = 1;
    h.ccTalkSet->note->diagBadRun = 16;
    h.runSlice(1000);
    EXPECT_EQ(h.ccTalkPairingPhase(), 0);
}

TEST(SampleEngine, RequestsSilenceAndVoicesOfTheClassicEngine)
{
    SampleEnginePlayer player;
    Sample& s = *player.engine();
    // Two bytes make a sample, so 200 bytes give a length of 100, and a rate of 0 falls back to
    // 16000.
    s.Length[3] = 200;
    s.rates[3] = 0;
    player.request(3, 1);
    EXPECT_TRUE(s.voice[1].active);
    EXPECT_EQ(s.voice[1].rate, 16000);
    EXPECT_EQ(s.voice[1].len, 100);
    player.request(3, 2); // no such channel
    player.request(120, 0);
    player.request(4, 0); // an empty slot
    EXPECT_FALSE(s.voice[0].active);
    EXPECT_EQ(player.triggers(), 1u);

    const uint8_t adpcm[8] = {0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78};
    s.playPl5(adpcm, sizeof adpcm, 8000, 0, true);
    SampleVoiceState v = player.voice(0);
    EXPECT_TRUE(v.active);
    EXPECT_TRUE(v.loop);
    // Each byte holds two four-bit samples, so 8 bytes give 16.
    EXPECT_EQ(v.length, 16);
    EXPECT_EQ(v.dataAddress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(adpcm)));
    EXPECT_FALSE(player.voice(2).active);

    player.request(0, 0); // stops both channels and queues two notices
    EXPECT_EQ(s.finishedN, 2);
    player.request(3, 0);
    player.silence();
    EXPECT_FALSE(s.voice[0].active);
    EXPECT_FALSE(s.pl5voice[0].active);
    EXPECT_EQ(s.finishedN, 0);
    EXPECT_EQ(player.triggers(), 3u); // silencing keeps the count
    player.reset();
    EXPECT_EQ(player.triggers(), 0u);
    EXPECT_EQ(s.Length[3], 0);

    // A maker installed first (this binary's fake) stays.
    installSampleEngine();
    // The fake has no engine() of its own, so null shows that the second install left it in place.
    EXPECT_EQ(processSamplePlayer()->engine(), nullptr);
}
