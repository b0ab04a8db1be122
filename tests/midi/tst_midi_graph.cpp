// The MIDI input's link rules, stepped through scripts of the registry's
// news as a PipeWire server sends them: which links the input makes, which
// sources it lists, and when it makes its port anew.
#include "midi/midi_graph.h"

#include <QTest>

#include <set>

namespace {

using TGraph = TMidiGraph;

// One piece of news from the registry, or the input carrying out a renewal
// it was asked for (which PipeWire's loop does a moment later).
struct TStep {
    // The names live inside TStep, so that the functions Node, Port, Link and the others below can
    // share them.
    enum TKind {
        Node,
        Port,
        Link,
        Gone,
        Own,
        Renew
    };
    TStep(TKind kind = Renew, std::uint32_t id = 0)
        : Kind(kind)
        , Id(id)
    {
    }
    TKind Kind;
    // The registry id of the node, port or link concerned. For Own it is our node's id, and Renew
    // leaves it unused.
    std::uint32_t Id;
    // Read for Node steps alone, as PortInfo is for Port steps and Out and In are for Link steps;
    // in other steps they keep their defaults.
    TGraph::TNode NodeInfo;
    TGraph::TPort PortInfo;
    std::uint32_t Out = 0, In = 0;
};
using TScript = QList<TStep>;

TStep Node(std::uint32_t id, const std::string &description, const std::string &nick = {},
           const std::string &name = {}, bool bridge = false)
{
    TStep step{TStep::Node, id};
    // Filled by position, and the first three are all strings, so the compiler would not notice
    // two of them swapped.
    step.NodeInfo = {description, nick, name, bridge};
    return step;
}

// The ALSA sequencer's bridge, one node for every device.
TStep Bridge(std::uint32_t id) { return Node(id, "Midi-Bridge", {}, "Midi-Bridge", true); }

TStep Port(std::uint32_t id, std::uint32_t node, TGraph::TDirection direction, TGraph::TFormat format,
           const std::string &name, const std::string &alias)
{
    TStep step{TStep::Port, id};
    step.PortInfo = {node, direction, format, name, alias};
    return step;
}

// With no name given each source port is called "output", which is also what the source is listed
// as when nothing better is known.
TStep Out(std::uint32_t id, std::uint32_t node, TGraph::TFormat format = TGraph::TFormat::Bytes,
          const std::string &name = "output", const std::string &alias = {})
{
    return Port(id, node, TGraph::TDirection::Out, format, name, alias);
}

TStep In(std::uint32_t id, std::uint32_t node, TGraph::TFormat format = TGraph::TFormat::Bytes)
{
    return Port(id, node, TGraph::TDirection::In, format, "input", {});
}

// `out` and `in` are port ids, not node ids: Link(30, 11, 21) is link 30 from the keyboard's port
// 11 to ours.
TStep Link(std::uint32_t id, std::uint32_t out, std::uint32_t in)
{
    TStep step{TStep::Link, id};
    step.Out = out;
    step.In = in;
    return step;
}

// Nodes, ports and links share one range of ids, and the news of a removal does not say which kind
// went; the graph has to know that from the id.
TStep Gone(std::uint32_t id) { return TStep(TStep::Gone, id); }
TStep Own(std::uint32_t node) { return TStep(TStep::Own, node); }
TStep Renew() { return TStep(TStep::Renew); }

// Our filter's node 20 with its port 21, as the registry shows them once
// the filter is in the graph.
TScript Ours(std::uint32_t node = 20, std::uint32_t port = 21)
{
    return {Own(node), In(port, node)};
}

// A keyboard: node `node` with one output port `node + 1`.
TScript Keyboard(std::uint32_t node, const std::string &name, TGraph::TFormat format = TGraph::TFormat::Bytes)
{
    // Takes two ids, so keyboards in one script need to be at least two apart, as 10 and 12 are.
    return {Node(node, name), Out(node + 1, node, format)};
}

struct TOutcome {
    // Requests only. A link asked for here becomes a source once a Link step tells that it exists.
    QStringList Made;      // "out>in" for each link asked for, in order
    int RenewalsAsked = 0; // RenewPort answers
    QStringList Renewals;  // "renewed" or "kept", for each Renew step
    QStringList Sources;   // at the end
    // Holds the last disagreement found, and stays empty when there was none.
    QString Inconsistent;  // a step whose answer disagreed with Sources()
};

// Plays each step into a fresh graph and gathers what it answers. Nothing is carried out: a
// request has no effect until the script itself tells the result, so a script can leave out, delay
// or reorder the news.
TOutcome Play(const TScript &script, bool renewEmptyPort)
{
    TGraph graph(TGraph::TOptions{renewEmptyPort});
    TOutcome outcome;
    // A request for a port already in this set means a second link from it while the first is
    // still held.
    std::set<std::uint32_t> kept; // the output ports whose link object the input holds
    int index = 0;
    for (const TStep &step : script) {
        // A copy, since the step below may change the list and the answer is checked against the
        // difference.
        const std::vector<std::string> before = graph.Sources();
        TGraph::TActions actions;
        switch (step.Kind) {
        case TStep::Node:
            actions = graph.NodeAdded(step.Id, step.NodeInfo);
            break;
        case TStep::Port:
            actions = graph.PortAdded(step.Id, step.PortInfo);
            break;
        case TStep::Link:
            actions = graph.LinkAdded(step.Id, step.Out, step.In);
            break;
        case TStep::Gone:
            actions = graph.Removed(step.Id);
            break;
        case TStep::Own:
            actions = graph.OwnNode(step.Id);
            break;
        case TStep::Renew: {
            bool renewing = false;
            // The graph decides here, not when it asked, whether the port is still to be made
            // anew, because links may have come in between.
            actions = graph.RenewingPort(renewing);
            outcome.Renewals << (renewing ? "renewed" : "kept");
            break;
        }
        }
        for (const TGraph::TLinkRequest &link : actions.Make) {
            outcome.Made << QString("%1>%2").arg(link.OutPort).arg(link.InPort);
            if (!kept.insert(link.OutPort).second)
                outcome.Inconsistent = QString("step %1 linked port %2 twice").arg(index).arg(link.OutPort);
        }
        // Runs after the requests, so a port's old link must be dropped in an earlier step than
        // the one that links it again; both in one step would count as linked twice.
        for (std::uint32_t port : actions.Drop)
            kept.erase(port);
        outcome.RenewalsAsked += actions.RenewPort;
        // Checks both ways: a change that is not told fails, and so does telling a change when the
        // list is the same.
        if (actions.SourcesChanged != (graph.Sources() != before))
            outcome.Inconsistent = QString("step %1 told the sources' change wrongly").arg(index);
        ++index;
    }
    for (const std::string &source : graph.Sources())
        outcome.Sources << QString::fromStdString(source);
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(TScript)

class TstMidiGraph : public QObject {
    Q_OBJECT
private slots:
    void script_data();
    void script();
};

void TstMidiGraph::script_data()
{
    using F = TGraph::TFormat;
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("renewEmptyPort"); // PipeWire 1.4 on
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<int>("renewalsAsked");
    QTest::addColumn<QStringList>("renewals");

    // Linking, whenever our port and a source meet.
    QTest::newRow("a source there before us")
        << (Keyboard(10, "Kbd") + Ours() + TScript{Link(30, 11, 21)}) << false << QStringList{"11>21"}
        << QStringList{"Kbd"} << 0 << QStringList{};
    // Port 21 is just some input until Own(20) says whose it is, so the request has to wait for
    // that step and then be made for the source already there.
    QTest::newRow("our port shown before our node's id")
        << (Keyboard(10, "Kbd") + TScript{In(21, 20), Own(20), Link(30, 11, 21)}) << false << QStringList{"11>21"}
        << QStringList{"Kbd"} << 0 << QStringList{};
    // The requests follow the order of plugging in, 11 then 13, while the sources follow the links
    // as they are told, 13 then 11.
    QTest::newRow("hot-plugged after us")
        << (Ours() + Keyboard(10, "Kbd") + Keyboard(12, "Other") + TScript{Link(30, 13, 21), Link(31, 11, 21)})
        << false << QStringList{"11>21", "13>21"} << QStringList{"Other", "Kbd"} << 0
        << QStringList{};
    // With no Link step the request stays open: it must not be repeated, and it does not make
    // "Kbd" a source.
    QTest::newRow("our node's id told twice links nothing twice")
        << (Keyboard(10, "Kbd") + Ours() + TScript{Own(20)}) << false << QStringList{"11>21"} << QStringList{} << 0
        << QStringList{};
    // Port 15 has the wrong format and port 17 the wrong direction, so neither is asked for.
    QTest::newRow("UMP and byte ports, not audio nor inputs")
        << (Ours() + Keyboard(10, "Bytes", F::Bytes) + Keyboard(12, "Packets", F::Ump)
            + TScript{Node(14, "Speaker"), Out(15, 14, F::Other), Node(16, "Synth"), In(17, 16, F::Bytes),
                      Link(30, 11, 21), Link(31, 13, 21)})
        << false << QStringList{"11>21", "13>21"} << QStringList{"Bytes", "Packets"} << 0
        << QStringList{};
    // Port 11 is linked, but to the synth's 17. The link to 21 was asked for and never told, so
    // the list stays empty.
    QTest::newRow("a link elsewhere is no source of ours")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Node(16, "Synth"), In(17, 16), Link(30, 11, 17)}) << false
        << QStringList{"11>21"} << QStringList{} << 0 << QStringList{};
    QTest::newRow("two keyboards of one name are numbered")
        << (Ours() + Keyboard(10, "Keystation 49") + Keyboard(12, "Keystation 49")
            + TScript{Link(30, 11, 21), Link(31, 13, 21)})
        << false << QStringList{"11>21", "13>21"} << QStringList{"Keystation 49", "Keystation 49 (2)"} << 0
        << QStringList{};
    // Port 13 keeps "(2)" although the first keyboard has gone. Port 15 then takes the free plain
    // name, and 17 gets "(3)" since both lower places are taken.
    QTest::newRow("a number is kept while its port is there, and the free one taken")
        << (Ours() + Keyboard(10, "Keystation 49") + Keyboard(12, "Keystation 49")
            + TScript{Link(30, 11, 21), Link(31, 13, 21), Gone(30), Gone(11), Gone(10)}
            + Keyboard(14, "Keystation 49") + Keyboard(16, "Keystation 49")
            + TScript{Link(32, 15, 21), Link(33, 17, 21)})
        << false << QStringList{"11>21", "13>21", "15>21", "17>21"}
        << QStringList{"Keystation 49 (2)", "Keystation 49", "Keystation 49 (3)"} << 0 << QStringList{};

    // What stays unlinked, and what comes back.
    QTest::newRow("the player's unlink stands")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30)} + Keyboard(12, "Other")
            + TScript{Link(31, 13, 21), Gone(31), Gone(13), Gone(12)})
        << false << QStringList{"11>21", "13>21"} << QStringList{} << 0 << QStringList{};
    // Here the port went along with its link, so it was not the player's doing, and the keyboard
    // is linked again under its new ids, 40 and 41.
    QTest::newRow("a source that leaves and comes back")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30), Gone(11), Gone(10)}
            + Keyboard(40, "Kbd") + TScript{Link(31, 41, 21)})
        << false << QStringList{"11>21", "41>21"} << QStringList{"Kbd"} << 0 << QStringList{};
    // The memory of the unlinking has to go with the port: a new port 11 is a new source, even
    // under the old id, and is asked for a second time.
    QTest::newRow("unlinked, then back under the same id")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30), Gone(11), Out(11, 10)}) << false
        << QStringList{"11>21", "11>21"} << QStringList{} << 0 << QStringList{};
    // The opposite order to the rows above. "Kbd" has to leave the list once, and the late news of
    // link 30 must neither bring it back nor ask for anything.
    QTest::newRow("a source's port goes before its link")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(11), Gone(30), Gone(10)}) << false
        << QStringList{"11>21"} << QStringList{} << 0 << QStringList{};

    // PipeWire 1.4: a port whose last link went is made anew.
    const TScript newPort = {Gone(21), Gone(20), Own(50), In(51, 50)};
    // Gone(30) takes the last link, so a renewal is asked for. Port 11 is still there when 51
    // appears, but no 11>51 follows, because the unlinking outlasts our old port.
    QTest::newRow("1.4: the only source unlinked: made anew, and it stays unlinked")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30), Renew()} + newPort) << true
        << QStringList{"11>21"} << QStringList{} << 1 << QStringList{"renewed"};
    // The same news with the option off asks for no renewal, so the script has no Renew step.
    QTest::newRow("before 1.4: kept when the only source is unlinked")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30)}) << false << QStringList{"11>21"}
        << QStringList{} << 0 << QStringList{};
    // Only the loss of the last link asks for a renewal; the removals of port 11 and node 10 after
    // it do not ask again. The new keyboard then links to 51, not to the old 21.
    QTest::newRow("1.4: the only source left: a new source links to the new port")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30), Gone(11), Gone(10), Renew()}
            + newPort + Keyboard(12, "Other") + TScript{Link(31, 13, 51)})
        << true << QStringList{"11>21", "13>51"} << QStringList{"Other"} << 1 << QStringList{"renewed"};
    // Losing 31 leaves 30, so the renewal is asked for at Gone(30). 15>21 was still on its way
    // then, and is asked for again as 15>51, while 11 and 13, whose links were told and then
    // removed, are left alone.
    QTest::newRow("1.4: made anew, links on their way follow, unlinked ones stay so")
        << (Ours() + Keyboard(10, "Kbd") + Keyboard(12, "Other") + TScript{Link(30, 11, 21), Link(31, 13, 21)}
            + Keyboard(14, "Slow") + TScript{Gone(31), Gone(30), Renew()} + newPort + TScript{Link(32, 15, 51)})
        << true << QStringList{"11>21", "13>21", "15>21", "15>51"} << QStringList{"Slow"} << 1
        << QStringList{"renewed"};
    // Link 31 is back before the renewal runs, and making the port anew would cut it, so the
    // answer is "kept". The link came from elsewhere, which is why 11>21 stands only once.
    QTest::newRow("1.4: linked again before the renewal: kept")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Link(30, 11, 21), Gone(30), Link(31, 11, 21), Renew()}) << true
        << QStringList{"11>21"} << QStringList{"Kbd"} << 1 << QStringList{"kept"};
    // A request alone does not count as a link: no Link step came, so there was no last link to
    // lose and no renewal is asked for.
    QTest::newRow("1.4: a port never linked is kept")
        << (Ours() + Keyboard(10, "Kbd") + TScript{Gone(11), Gone(10)}) << true << QStringList{"11>21"}
        << QStringList{} << 0 << QStringList{};

    // Sources by the names the desktop shows.
    QTest::newRow("names: a bridge's ports by their device, from the alias or the name")
        << (Ours()
            + TScript{Bridge(10), Out(11, 10, F::Ump, "Keystation 49:(capture_0) Keystation 49 MIDI 1", "Keystation 49:Keystation 49 MIDI 1"),
                      Out(12, 10, F::Ump, "nanoKEY2:(capture_0) nanoKEY2 MIDI 1"), Out(13, 10, F::Ump, "Port"),
                      Link(30, 11, 21), Link(31, 12, 21), Link(32, 13, 21)})
        << false << QStringList{"11>21", "12>21", "13>21"} << QStringList{"Keystation 49", "nanoKEY2", "Port"} << 0
        << QStringList{};
    // The description wins even though nick, node name and alias are all filled in; the alias
    // serves for bridges, whose one node stands for many devices.
    QTest::newRow("names: a keyboard's node by its description, not the port's alias")
        << (Ours()
            + TScript{Node(10, "Keystation 49", "Keystation", "usb_keystation"),
                      Out(11, 10, F::Bytes, "output", "Keystation:Keystation:(capture_0) Keystation"),
                      Link(30, 11, 21)})
        << false << QStringList{"11>21"} << QStringList{"Keystation 49"} << 0 << QStringList{};
    // Each source lacks one more name than the last: node 10 has no description, node 12 no nick
    // either, and node 99 is never told, so port 15 has only its own name left.
    QTest::newRow("names: nick, then node name, then port name")
        << (Ours()
            + TScript{Node(10, {}, "Nick"), Out(11, 10), Node(12, {}, {}, "node_name"), Out(13, 12), Out(15, 99),
                      Link(30, 11, 21), Link(31, 13, 21), Link(32, 15, 21)})
        << false << QStringList{"11>21", "13>21", "15>21"}
        << QStringList{"Nick", "node_name", "output"} << 0 << QStringList{};
}

void TstMidiGraph::script()
{
    QFETCH(TScript, script);
    QFETCH(bool, renewEmptyPort);
    const TOutcome outcome = Play(script, renewEmptyPort);
    // Comes first because the first failing check ends the row, and a step that contradicts itself
    // explains more than the wrong lists it may lead to.
    QCOMPARE(outcome.Inconsistent, QString());
    QTEST(outcome.Made, "made");
    QTEST(outcome.Sources, "sources");
    QTEST(outcome.RenewalsAsked, "renewalsAsked");
    QTEST(outcome.Renewals, "renewals");
}

QTEST_GUILESS_MAIN(TstMidiGraph)
#include "tst_midi_graph.moc"
