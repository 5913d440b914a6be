import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// Every flip card of the panel turns over in 250 ms: on edge half-way
// through, all the way over at 250 ms and not before. The scene's animations
// run on a clock that moves only when stepped, 16 ms a step, so that what is
// checked is animation time, whatever the machine's load. No device is
// needed: the cards are turned by the panel's own calls.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        name: "FlipTiming"

        // Steps of the clock either side of half-way (125 ms) and of the end
        // (250 ms) of a 250 ms turn: 112 and 128 ms, 240 and 256 ms.
        readonly property int beforeEdge: 7
        readonly property int pastEdge: 8
        readonly property int beforeEnd: 15
        readonly property int pastEnd: 16
        readonly property int stepMs: 16
        readonly property int turnMs: 250

        function init() {
            loadPanel();
            Fixture.installAnimationClock();
        }

        function cleanup() {
            Fixture.uninstallAnimationClock();
        }

        function angleOf(card) {
            return card.transform[0].angle;
        }

        // How far the card has turned by the given step of its turn, as a
        // share of the half turn, against a linear 250 ms turn, to within a
        // quarter of a millisecond: the clock is exact, and a turn that is
        // 1 ms shorter or longer is less than 1 ms ahead or behind at 240 ms.
        function checkTurned(card, from, step, what) {
            var expected = Math.min(1, step * stepMs / turnMs);
            var turned = Math.abs(angleOf(card) - from) / 180;
            verify(Math.abs(turned - expected) <= 0.25 / turnMs, what + " at " + step * stepMs + " ms: turned " + turned.toFixed(3) + " of the way, expected " + expected.toFixed(3));
        }

        // Turns the card with turn() from the angle `from` to `to` and follows
        // it on the clock: the face it showed until the edge, the other face
        // from there on, the whole turn done at 250 ms and not before.
        function checkTurn(card, turn, from, to, faceBefore, faceAfter, what) {
            compare(angleOf(card), from, what + ": at rest before the turn");
            tryCompare(card, "side", faceBefore);
            turn();
            Fixture.stepAnimationClock(beforeEdge);
            checkTurned(card, from, beforeEdge, what);
            tryCompare(card, "side", faceBefore, 5000, what + ": past the edge before half-way");
            Fixture.stepAnimationClock(pastEdge - beforeEdge);
            checkTurned(card, from, pastEdge, what);
            tryCompare(card, "side", faceAfter, 5000, what + ": not past the edge half-way through");
            Fixture.stepAnimationClock(beforeEnd - pastEdge);
            checkTurned(card, from, beforeEnd, what);
            verify(angleOf(card) !== to, what + ": done before 250 ms");
            Fixture.stepAnimationClock(pastEnd - beforeEnd);
            compare(angleOf(card), to, what + ": not done at 250 ms");
            // Nothing moves on after the end.
            Fixture.stepAnimationClock(4);
            compare(angleOf(card), to, what + ": moved on after its end");
            compare(card.side, faceAfter);
        }

        function test_flip_data() {
            return [{
                "tag": "IP input bar",
                "card": "ipAddr"
            }, {
                "tag": "MAC input bar",
                "card": "macAddr"
            }, {
                "tag": "password bar",
                "card": "password",
                "shown": true
            }, {
                "tag": "action button",
                "card": "readyButton"
            }];
        }

        function test_flip(data) {
            var card = p[data.card];
            if (data.shown)
                card.show();
            verify(card.visible);
            checkTurn(card, function() {
                card.open();
            }, 0, 180, Flipable.Front, Flipable.Back, "turning up");
            verify(card.opened);
            checkTurn(card, function() {
                card.close();
            }, 180, 0, Flipable.Back, Flipable.Front, "turning back");
            verify(!card.opened);
        }
    }
}
