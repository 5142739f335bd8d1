#include "turn/deal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "deck/cue.h"
#include "deck/deck.h"
#include "table/random_source.h"
#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

using testing::add_pile;
using testing::cue_of;
using testing::cue_row;
using testing::letter_of;
using testing::pile_letters;

const std::string kNewDeck = "KQJT98765432AKQJT98765432AA23456789TJQKA23456789TJQK";

// The inside of the cue sheet window as one string, row after row.
std::string cue_text(const TestTable& t) {
  std::string out;
  for (int r = 0; r < 5; ++r) out += cue_row(t, r);
  return out;
}

// One row of the inside of the cue sheet window in a frame the terminal was shown.
std::string frame_cue_row(const Screen& s, int row) {
  std::string out;
  for (int c = 11; c < 39; ++c) out += static_cast<char>(s[9 + row][c].ch);
  return out;
}

// A keeper that only writes down the turns the deal tells it.
class TurnRecorder : public Keeper {
 public:
  void action_done(const Facts&) override {}
  void turn_dealt(const DealtTurn& turn) override { told.push_back(turn); }
  std::vector<DealtTurn> told;
};

class DealTest : public ::testing::Test {
 protected:
  DealTest() { open_table_windows(t.console); }

  // A new deck shuffled with every coin 1, so the deal is known: hock K, soda Q, then J T 9 ...
  void build_known_deck() {
    t.random.set_fallback(0.5);
    t.terminal.key(13);
    ASSERT_TRUE(new_deck(t.table));
  }

  TestTable t;
};

TEST_F(DealTest, NormalTurnDrawsWinnerThenLoserAndMarksThem) {
  build_known_deck();
  deal_turn(t.table);

  EXPECT_EQ(pile_letters(t.facts, Pile::left), "J");
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "TQK");
  EXPECT_EQ(t.facts.top_cards, (TopCards{11, 10}));
  EXPECT_EQ(cue_of(t.facts, 11), (CardCue{11, 1, "|"}));
  EXPECT_EQ(cue_of(t.facts, 10), (CardCue{10, 1, "O"}));
  EXPECT_EQ(cue_row(t, 3).substr(17), "Winner: J  ");
  EXPECT_EQ(cue_row(t, 4).substr(17), "Loser:  T  ");
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(check_invariants(t.facts), "");
}

TEST_F(DealTest, NormalTurnSettlesTheStakesAgainstItsCards) {
  build_known_deck();
  // Player 1 has a stake on the Jack, which wins this turn, and one on the Ten, which loses.
  t.facts.bet.add_front(Bet{1, 11, 5, Copper::normal, Size::full, 0});
  t.facts.bet.add_front(Bet{1, 10, 5, Copper::normal, Size::full, 0});
  t.facts.dealer = Dealer{0};
  deal_turn(t.table);
  std::vector<OutcomeMark> outcome_marks = t.facts.ghost_bet.to_vector();
  EXPECT_NE(std::find(outcome_marks.begin(), outcome_marks.end(), OutcomeMark{1, 11, Outcome::won}),
            outcome_marks.end());
  EXPECT_NE(
      std::find(outcome_marks.begin(), outcome_marks.end(), OutcomeMark{1, 10, Outcome::lost}),
      outcome_marks.end());
}

TEST_F(DealTest, SplitTurnMarksOneSplit) {
  // Two Sevens on top of main, the rest of the deck below them.
  std::string rest = kNewDeck.substr(2);
  for (int i = 0; i < 2; ++i) rest.erase(rest.find('7'), 1);
  add_pile(t.facts, Pile::main, "77" + rest);
  add_pile(t.facts, Pile::right, "QK");
  testing::fresh_cues(t.facts);
  set_cue(t.facts, 0, 12);
  t.facts.hock_card = HockCard{13};

  deal_turn(t.table);

  EXPECT_EQ(t.facts.top_cards, (TopCards{7, 7}));
  EXPECT_EQ(cue_of(t.facts, 7), (CardCue{7, 2, "X"}));
  EXPECT_EQ(pile_letters(t.facts, Pile::left), "7");
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "7QK");
  EXPECT_EQ(cue_row(t, 3).substr(17), std::string(11, ' '));
  EXPECT_EQ(cue_row(t, 4).substr(17), "Split: 7   ");
  EXPECT_EQ(check_invariants(t.facts), "");
}

struct FailCase {
  const char* name;
  std::string main;
  bool hock;
  std::string left_after;
};
// A failing case is reported by its name.
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

class DealFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(DealFailTest, CardsFallOnTheFloorWithABell) {
  const FailCase& c = GetParam();
  TestTable t;
  open_table_windows(t.console);
  testing::fresh_cues(t.facts);
  add_pile(t.facts, Pile::main, c.main);
  if (c.hock) t.facts.hock_card = HockCard{4};
  std::vector<CardCue> cues_before = t.facts.card_cue.to_vector();
  TurnRecorder keeper;
  t.table.keeper = &keeper;

  deal_turn(t.table);

  EXPECT_TRUE(keeper.told.empty());  // no turn was dealt
  EXPECT_EQ(t.terminal.bells(), 1);
  EXPECT_EQ(t.terminal.keys_read(), 0u);
  EXPECT_EQ(t.console.current_window(), 11);
  EXPECT_NE(cue_text(t).find("** The cards fell on the floor"), std::string::npos) << cue_text(t);
  EXPECT_EQ(pile_letters(t.facts, Pile::left), c.left_after);
  EXPECT_EQ(pile_letters(t.facts, Pile::main), "");
  EXPECT_EQ(t.facts.card_cue.to_vector(), cues_before);
  EXPECT_FALSE(t.facts.top_cards.has_value());
}

INSTANTIATE_TEST_SUITE_P(Deal, DealFailTest,
                         ::testing::Values(FailCase{"second_draw_fails", "5", true, "5"},
                                           FailCase{"used_up_deck_without_hock_card", "", false,
                                                    ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DealTest, WholeDeckThenTheHockAndAReshuffle) {
  build_known_deck();
  for (int turn = 1; turn <= 25; ++turn) {
    deal_turn(t.table);
    ASSERT_EQ(check_invariants(t.facts), "") << "after turn " << turn;
    ASSERT_TRUE(t.facts.top_cards.has_value()) << "after turn " << turn;
  }
  EXPECT_EQ(pile_letters(t.facts, Pile::main), "");
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(t.terminal.keys_read(), 1u);  // only the first shuffle has waited

  // The gathering starts with the top of the right pile, then every coin 1 takes the whole left
  // pile before the rest of the right; the shuffle keeps that order.
  std::string right = pile_letters(t.facts, Pile::right);
  std::string left = pile_letters(t.facts, Pile::left);
  ASSERT_EQ(right.size(), 27u);
  ASSERT_EQ(left.size(), 25u);
  std::string gathered = right.substr(0, 1) + left + right.substr(1);
  t.terminal.key(13);

  deal_turn(t.table);

  EXPECT_EQ(t.terminal.keys_read(), 2u);
  // While the shuffle waited, the window showed the finished sheet with the hock card.
  const Screen& waiting = t.terminal.last_frame();
  EXPECT_EQ(frame_cue_row(waiting, 2), " 3\x06 |O|O 8\x06 O|O| K\x06 O|O\xC4    ");
  EXPECT_EQ(frame_cue_row(waiting, 4).substr(17), "Hock: K    ");
  // Afterwards: a fresh deal from the gathered cards and the new soda on show.
  EXPECT_EQ(letter_of(t.facts.hock_card->rank), gathered[0]);
  EXPECT_EQ(pile_letters(t.facts, Pile::right), gathered.substr(1, 1) + gathered.substr(0, 1));
  EXPECT_EQ(pile_letters(t.facts, Pile::main), gathered.substr(2));
  EXPECT_EQ(cue_row(t, 4).substr(17), std::string("Soda: ") + gathered[1] + "    ");
  EXPECT_EQ(cue_row(t, 3).substr(17), std::string(11, ' '));
  EXPECT_EQ(check_invariants(t.facts), "");
  EXPECT_EQ(t.terminal.bells(), 0);
}

// The deal tells the keeper each turn it deals, by its place in the deal and its cards, once;
// the end of a deal, the hock card and the reshuffle, is no turn.
TEST_F(DealTest, EveryTurnDealtIsToldToTheKeeperOnce) {
  build_known_deck();
  TurnRecorder keeper;
  t.table.keeper = &keeper;
  std::vector<DealtTurn> dealt;
  for (int turn = 1; turn <= 25; ++turn) {
    deal_turn(t.table);
    const std::optional<TopCards> top = t.facts.top_cards;
    ASSERT_TRUE(top.has_value());
    dealt.push_back(DealtTurn{turn, top->winner, top->loser});
    ASSERT_EQ(keeper.told, dealt) << "after turn " << turn;
  }
  t.terminal.key(13);
  deal_turn(t.table);
  EXPECT_EQ(keeper.told, dealt);
  deal_turn(t.table);
  ASSERT_EQ(keeper.told.size(), 26u);
  EXPECT_EQ(keeper.told.back().number, 1);
}

TEST_F(DealTest, UsedUpDeckSettlesNothing) {
  build_known_deck();
  for (int turn = 1; turn <= 25; ++turn) deal_turn(t.table);
  t.facts.dealer = Dealer{0};
  for (const CardRank& r : each_rank())
    t.facts.bet.add_front(Bet{2, r.value, 10, Copper::normal, Size::full, 1});
  t.facts.ghost_bet.add_front(OutcomeMark{2, 5, Outcome::won});
  std::vector<Bet> bets = t.facts.bet.to_vector();
  std::vector<OutcomeMark> outcome_marks = t.facts.ghost_bet.to_vector();
  t.terminal.key(13);

  deal_turn(t.table);

  EXPECT_EQ(t.facts.bet.to_vector(), bets);
  EXPECT_EQ(t.facts.ghost_bet.to_vector(), outcome_marks);
  EXPECT_EQ(winnings_of(t.facts, 2), 0);
}

// The cards a Deal shows are never taken back: a turn, the hock with the reshuffle and a fresh
// deck each leave nothing to take back from before them.
TEST_F(DealTest, EveryDealEndsWhatCanBeTakenBack) {
  auto keep_one = [this] {
    t.facts.take_back.push_back(TakeBack{1, Move::unit, 5, copy_bet_facts(t.facts)});
  };
  keep_one();
  build_known_deck();
  EXPECT_TRUE(t.facts.take_back.empty()) << "a fresh deck";
  for (int turn = 1; turn <= 26; ++turn) {
    SCOPED_TRACE(turn);  // turn 26 is the hock and the reshuffle
    keep_one();
    if (turn == 26) t.terminal.key(13);
    deal_turn(t.table);
    EXPECT_TRUE(t.facts.take_back.empty());
  }
  EXPECT_EQ(t.terminal.keys_left(), 0u);
}

// Random decks: counts always end at 4, and a rank's marks hold one character fewer for each
// split it had.
TEST(Deal, WholeRandomDecksEndWithFourCardsOfEveryRank) {
  int splits = 0;
  for (std::uint64_t seed : {7u, 11u, 2024u, 99u, 5u}) {
    TestTable t;
    open_table_windows(t.console);
    MersenneSource source(seed);
    for (int i = 0; i < 2000; ++i) t.random.push(source.fraction());
    t.terminal.key(13).key(13);
    ASSERT_TRUE(new_deck(t.table));
    for (int turn = 1; turn <= 25; ++turn) {
      deal_turn(t.table);
      ASSERT_EQ(check_invariants(t.facts), "") << "seed " << seed << " turn " << turn;
    }
    // What the hock card completes, looked at before the reshuffle clears it.
    Facts finished = t.facts;
    set_cue(finished, finished.hock_card->rank, 0);
    for (const CardCue& c : finished.card_cue.to_vector()) {
      int x = static_cast<int>(std::count(c.marks.begin(), c.marks.end(), 'X'));
      splits += x;
      EXPECT_EQ(c.count, 4) << "seed " << seed << " rank " << c.rank;
      EXPECT_EQ(c.marks.size(), 4u - x) << "seed " << seed << " rank " << c.rank;
    }
    deal_turn(t.table);
    EXPECT_EQ(check_invariants(t.facts), "") << "seed " << seed << " after the reshuffle";
    EXPECT_EQ(t.facts.card_cue.size(), 13u);
    EXPECT_EQ(t.terminal.keys_left(), 0u);
  }
  EXPECT_GT(splits, 0);  // the seeds do deal splits, so the split marks were counted
}

}  // namespace
}  // namespace tavorn
