/*
 * Keeps the English words as plain text, cuts them into lists on first use, and spells made-up
 * names from a number. English() runs Split_At_Blanks over the four texts once and holds on to the
 * result, whose words are views into those texts and not copies. The place of a word in its list
 * carries meaning, because Dice::Favourite takes it as the rank: words near the front are drawn
 * far more often. Made_Up_Name uses neither list nor state, so a rank gives the same name in every
 * run.
 */
#include "support/stories/vocabulary.h"

#include <array>

#include "platform/host/ascii.h"

namespace karvelon::test {
namespace {

// The order here decides how often a noun turns up. In a list of 1000 words the first would be
// drawn about once in 10 times and the second about once in 17. Even a word added at the end
// changes the texts of a seed, since Dice::Rank works with the length of the list. The nouns are
// also put in the plural by spelling alone: "company" gives "companies", "loss" gives "losses" and
// "tax" gives "taxes".
constexpr std::string_view NOUNS = R"(
company year share price market bank government stock rate month week profit sale loss quarter
official dollar trade group agreement industry board president interest debt oil cent business unit
offer plan country report statement chairman spokesman analyst export import increase revenue
dividend security investment exchange tax product bond loan capital meeting growth production system
minister dealer source issue record service asset operation fund currency level period state world
economy budget policy money time day credit value term cost income contract acquisition subsidiary
shareholder investor department deficit demand supply result figure estimate crop wheat grain corn
sugar coffee cocoa cotton gold silver copper steel gas energy barrel tonne producer program project
plant worker union strike talk merger stake tender bid deal payment purchase transaction financing
reserve treasury commission committee council congress senate house administration agency
association corporation division director executive officer management manager member secretary
leader partner customer consumer farmer trader banker economist buyer seller owner order output
surplus balance account amount average base basis case cash change charge condition conference
control court date decision decline development effect effort end equipment equity expense facility
firm force forecast future gain goal impact index inflation information insurance law letter line
measure move nation need news note number option part party percentage point position power pressure
problem process property proposal quota range reason region research resource restriction return
right rise risk rule sector series situation size step stockholder study support target tariff
technology test total trust use volume way work yield action activity advance agriculture aid air
aircraft airline airport application approval area article attack attempt auction authority
bankruptcy barley beef benefit bill body book border branch brand broker brokerage building bureau
bushel cabinet call campaign capacity car cargo carrier cattle cause center certificate chain chance
chemical chief child city claim class client coal coast comment commerce commitment commodity
communication community competition competitor completion component computer concern confidence
conflict construction consumption conversion copy counter coupon course creditor crisis crude cut
damage data deadline debate debenture defense delay delegate delegation delivery deposit deputy
design detail device difference difficulty direction discount discussion disease dispute
distribution district document draft drought drug duty earning election electricity emergency
employee employment engine enterprise entry environment estate event evidence example expansion
expectation expenditure experience expert exploration exporter extension fact factor factory failure
family farm fee feed field file film finance fire fleet flight floor flow food form formula
foundation franc freight friend front fuel game gasoline governor ground guarantee guideline half
hand harvest head headquarter health help history holder holding holiday home hospital hotel hour
housing idea improvement incentive indicator individual injury input institute institution
instrument intention intervention interview inventory investigation island item job journal judge
kind labor lack lake land lawsuit lawyer lease legislation lender liability license life limit
liquidity list livestock location machine machinery magazine maize majority maker manufacturer
margin mark material matter maturity meal meat medicine message metal method mile milk mill mine
mineral ministry minority minute mission model morning mortgage motor movement name negotiation
network newspaper night notice objective obligation office opinion opportunity opposition ore
organization ounce outlook ownership package pact page panel paper parent parliament partnership
passenger patent patient peace penalty pension performance person petroleum phase picture pipeline
place police population port portfolio portion possibility post potato pound practice premium
presence press principal priority procedure proceed productivity progress protection provision
quality quantity question radio railroad rain ratio reaction recession recommendation recovery
reduction refinery reform regulation regulator relation relationship release repayment reporter
representative request requirement resolution response restaurant retailer review rice river road
role room round route rubber rumor safety salary sanction saving schedule scheme school science sea
season seat seed semiconductor sentiment session settlement ship shipment shipping shop shortage
side sign site software solution soybean space specialist speculation speech spending split
spokeswoman spot spring stability staff stage standard station statistic status storage store storm
strategy street strength structure student subject subsidy success suit summer summit supplier
survey swap syndicate table takeover team telephone television territory textile thing threat ticket
tin tobacco ton tool town traffic train transfer transport travel treatment treaty trend trial truck
turnover type uncertainty underwriter unemployment university user utility vehicle venture version
vessel view visit vote wage war warrant water weather weekend weight winter wire woman wood word
yard yen zinc zone
)";

// Word_For makes the past from the spelling, as in "reported", "increased" and "applied", so a
// verb with a past of its own does not belong here. That is why "rise" and "buy" stand in OTHERS,
// and "stop" too, which would come out as "stoped". A word may be in several lists: "offer" is a
// noun and a verb, and has a separate rank in each.
constexpr std::string_view VERBS = R"(
report expect add increase announce include offer plan agree continue close open end raise reduce
approve receive acquire complete propose remain decline estimate issue help call start ask need use
want seek base state value price trade sign post show cause face follow allow move consider provide
produce require support reach operate develop note list file lower change improve import export
purchase declare return boost comment confirm deny discuss reject reveal accept account accuse
achieve act adjust adopt advance advise affect aim amend answer anticipate appeal appear apply
appoint argue arrange arrive assess assist assume attend attract authorize avoid award back balance
believe benefit block borrow calculate carry challenge charge check cite claim clear climb collapse
collect combine compare compete complain conclude conduct connect consist consolidate construct
consult contain contribute convert cooperate correct count cover create criticize damage decide
decrease defend define delay deliver demand depend describe design destroy determine disclose
discover dismiss distribute divide double doubt earn ease elect eliminate emerge employ enable
encourage enforce engage enhance ensure enter establish evaluate examine exceed exchange exclude
exercise exist expand expire explain explore express extend fail favor fear fill finance finish fix
focus force form fund gain gather generate grant guarantee halt handle happen head hire hope
identify ignore impose indicate inform insist install insure intend intervene introduce invest
investigate invite involve join jump kill lack last launch learn lease lift like limit link live
load locate look maintain manage manufacture mark market match mature measure mention merge miss
monitor name narrow negotiate notify object observe obtain oppose order organize own pass perform
persuade pick place plant play pledge point predict prepare present press prevent process promise
promote prompt protect protest prove publish pull pursue push qualify question quote rally range
realize recall recognize recommend record recover redeem refinance reflect refuse register regulate
relate release rely remove renew repair repeat replace reply represent repurchase request rescue
reschedule resign resist resolve respond restate restore restrict restructure result resume retain
retire reverse review revise rule save schedule secure seem select separate serve settle shift
signal soften solve specify stabilize stay stimulate strengthen stress study succeed suffer suggest
supply surge surprise survive suspend switch talk tender terminate test threaten tighten touch track
train treat trigger try turn underline urge vary view visit vote wait walk warn watch weaken welcome
widen work worry yield
)";

// These go into a text just as they stand, since %a has no second form. Small letters are needed
// here as well: Filled_In raises only the first letter of a whole sentence, and Make_Headline
// raises all of them afterwards.
constexpr std::string_view ADJECTIVES = R"(
new net last first financial foreign major common international federal national total current next
general central economic annual domestic high low large small strong weak early late recent previous
public private commercial industrial outstanding possible likely second third fourth fiscal long
short good full joint local main monetary official political preferred quarterly regular senior
special average additional agricultural available basic big broad certain cheap chief clear close
competitive complete consistent convertible corporate critical daily deep definitive different
difficult direct dry easy eastern effective electric electronic entire equal essential excessive
expensive extra extraordinary fair fast favorable final firm flat formal former free fresh friendly
global great gross hard healthy heavy hostile huge immediate important independent initial interim
internal key legal light little marginal maximum medical military minimum minor moderate modest
monthly mutual narrow natural necessary negative nominal normal northern nuclear old open optimistic
ordinary original overall overseas partial payable personal poor popular positive potential
preliminary present primary prime prior profitable proper quick quiet rapid raw ready real
reasonable regional regulatory relative responsible retail rich right routine rural safe same
satisfactory seasonal serious severe sharp significant similar simple single slight slow social soft
solid southern specific stable steady strategic strict substantial successful sudden sufficient
technical temporary tentative tight top tough traditional true typical unable uncertain unchanged
unfair unlikely unusual urgent useful usual various vital voluntary warm weekly western wet whole
wholesale wide willing worldwide worth wrong young
)";

// Word_For has no placeholder that draws from this list, so a change here leaves the stories of a
// seed as they are. It takes what would not fit the patterns: function words, verbs with all their
// irregular forms, months, days and places. "may" stands beside "might" and "must", which is why
// the months go from april straight to june.
constexpr std::string_view OTHERS = R"(
will not no up down out over more most other one two three four five six seven eight nine ten eleven
twelve twenty thirty hundred thousand million billion mln bln pct cts dlr dlrs vs inc corp co ltd
plc shr rev revs avg shrs qtr qtly oper div per may might must cannot during against above below
across ahead ago again almost along already although always among around away behind beyond despite
due each earlier either else enough even ever every except far few further here higher instead
larger largest later latest least less longer near nearly neither never nor nothing off often once
others otherwise outside past perhaps rather respectively something soon still though thus today
together tomorrow too toward unless until upon us versus via whose within without yesterday yet
according better best worse biggest highest lowest smaller stronger weaker greater my me being begin
began begun become became break broke bring brought build built buy bought choose chose come came
cut deal draw drawn drive drop fall fell fallen feel felt fight find found get got give gave given
go goes going gone went grow grew grown hear heard hit hold held hurt keep kept know knew known lay
lead led leave left lend let lose lost make made mean meant meet met pay paid put read rise rose
risen run ran see saw seen sell sold send sent set shut sit sought speak spend spent stand stood
stop take took taken tell told think thought understand win won withdraw write wrote written people
men women children feet january february march april june july august september october november
december jan feb mar apr jun jul aug sep sept oct nov dec monday tuesday wednesday thursday friday
saturday sunday north south east west united america american europe european asia africa britain
british canada canadian china chinese france french germany german italy japan japanese brazil
mexico australia swiss dutch soviet london york washington tokyo paris chicago bonn brussels toronto
texas california gulf pacific sterling u k
)";

}  // namespace

// The lists are made at the first call and live until the program ends, so callers may keep the
// reference and the views in it.
const Vocabulary& English() {
  // The lists are matched to the members of Vocabulary by position alone. As all four have the
  // same type, two in the wrong order would still compile, and verbs would turn up where nouns
  // belong.
  static const Vocabulary words{Split_At_Blanks(NOUNS), Split_At_Blanks(VERBS),
                                Split_At_Blanks(ADJECTIVES), Split_At_Blanks(OTHERS)};
  return words;
}

// Writes the rank as a number whose digits are syllables, then adds an ending. Ranks 0 to 69 have
// one syllable, 70 to 4969 have two, and 4970 to 347969 three, so the 40000 names of the prose
// need three at most. Rank 0 is "Bavik", rank 3 "Gizor", rank 69 "Zuquim" and rank 70 "Babaquim".
// The rank must be below the greatest u32, or rank + 1 wraps to 0 and there is no first letter to
// raise.
std::string Made_Up_Name(u32 rank) {
  // The endings are none that the stemmer takes off, and none that an English word of ours has.
  constexpr std::array ENDINGS{"vik", "zor", "quim", "dax", "mur", "lok", "brin"};
  // The 14 consonants and 5 vowels have no common divisor, so stepping through both at once meets
  // each of the 70 pairs once before it repeats. With a fifteenth consonant the pairs would recur
  // after 15 steps, and different ranks could get the same syllables.
  constexpr std::string_view CONSONANTS = "bdfghklmnprtvz";
  constexpr std::string_view VOWELS = "aeiou";
  constexpr u32 SYLLABLES = CONSONANTS.size() * VOWELS.size();

  std::string name;
  // Taking 1 off before each division leaves no digit that means nothing, so "ba" and "baba" are
  // different numbers and no rank is spelled twice. For rank 70 rest is 71: the digit is 70 % 70 =
  // 0, "ba", and rest becomes 70 / 70 = 1, which gives another "ba" and then ends the loop.
  for (u32 rest = rank + 1; rest > 0; rest = (rest - 1) / SYLLABLES) {
    // The lowest digit is written first, so neighbouring ranks begin with different letters: 70
    // starts with "baba", 71 with "deba". No remainder by SYLLABLES is needed, as 14 and 5 both
    // divide 70.
    name += CONSONANTS[(rest - 1) % CONSONANTS.size()];
    name += VOWELS[(rest - 1) % VOWELS.size()];
  }
  name.front() = To_Upper(name.front());
  // The ending changes every three ranks and comes round again after 21: ranks 0 to 2 take "vik",
  // 3 to 5 "zor", and 21 is "Mevik". Names stay different because the syllables already differ
  // from rank to rank, and no two endings share their last two letters.
  return name + ENDINGS[rank / 3 % ENDINGS.size()];
}

// The words are views into the caller's text, which must therefore outlive the list. Runs of
// blanks, and blanks at either end, give no empty words, so the line break that opens each raw
// string above does no harm. A text without words gives an empty list.
Word_List Split_At_Blanks(std::string_view text) {
  // A tab is not among these and would stay inside a word.
  constexpr std::string_view BLANKS = " \r\n";
  Word_List words;
  // For " ab c" the first word starts at 1 and ends at 3, and the next starts at 4. Its end is
  // npos, and so is the start that follows, which stops the loop.
  for (size_t at = text.find_first_not_of(BLANKS); at != std::string_view::npos;) {
    const size_t end = text.find_first_of(BLANKS, at);
    // At the last word end may be npos; substr() then cuts the length down to what is left.
    words.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(BLANKS, end);
  }
  return words;
}

}  // namespace karvelon::test
