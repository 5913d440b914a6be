import QtQuick 2.0
import QtTest 1.2
import "qrc:/content"

Item {
    id: root
    width: 320
    height: 550

    Component {
        id: barComponent
        InputDelegate {
            label: "IP Address"
            placeHolder: "Enter IP Address"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "InputBar"
        when: windowShown

        property var bar: null
        property var spies: ({})

        function descendants(item) {
            var all = [];
            for (var i = 0; i < item.children.length; ++i) {
                all.push(item.children[i]);
                all = all.concat(descendants(item.children[i]));
            }
            return all;
        }

        // The LineInput on the back face.
        function field() {
            return descendants(bar.back).filter(function(o) {
                return o.hasOwnProperty("placeholder") && o.hasOwnProperty("text");
            })[0];
        }

        function entry() {
            return descendants(bar.back).filter(function(o) { return o.hasOwnProperty("echoMode"); })[0];
        }

        function placeholderLabel() {
            return descendants(field()).filter(function(o) {
                return o.hasOwnProperty("textFormat") && !o.hasOwnProperty("echoMode");
            })[0];
        }

        function init() {
            bar = createTemporaryObject(barComponent, root);
            verify(bar !== null);
            spies = {};
            ["ok", "hasOpened", "hasClosed"].forEach(function(name) {
                spies[name] = createTemporaryObject(spyComponent, root, { target: bar, signalName: name });
            });
        }

        // Waits until the turn that the current `flipped` asks for is over.
        function settle() {
            var angle = bar.flipped ? 180 : 0;
            tryCompare(bar.transform[0], "angle", angle, 3000);
            tryCompare(bar, "side", bar.flipped ? Flipable.Back : Flipable.Front, 3000);
        }

        function step(name) {
            if (name === "click")
                mouseClick(bar);
            else if (name === "open")
                bar.open();
            else if (name === "close")
                bar.close();
            else if (name === "return")
                keyClick(Qt.Key_Return);
            else if (name === "enter")
                keyClick(Qt.Key_Enter);
            else
                fail("unknown step " + name);
            settle();
        }

        function test_sequence_data() {
            return [
                { tag: "click on closed bar", steps: ["click"],
                  opened: true, side: Flipable.Back, focused: true, opens: 1, closes: 0, oks: 0 },
                { tag: "close on closed bar", steps: ["close"],
                  opened: false, side: Flipable.Front, focused: false, opens: 0, closes: 0, oks: 0 },
                { tag: "close on open bar", steps: ["click", "close"],
                  opened: false, side: Flipable.Front, focused: false, opens: 1, closes: 1, oks: 0 },
                { tag: "close twice", steps: ["click", "close", "close"],
                  opened: false, side: Flipable.Front, focused: false, opens: 1, closes: 1, oks: 0 },
                { tag: "reopen after close", steps: ["click", "close", "click"],
                  opened: true, side: Flipable.Back, focused: true, opens: 2, closes: 1, oks: 0 },
                { tag: "open on open bar turns it back", steps: ["click", "open"],
                  opened: true, side: Flipable.Front, focused: false, opens: 2, closes: 0, oks: 0 },
                { tag: "Return keeps it open", steps: ["click", "return"],
                  opened: true, side: Flipable.Back, focused: true, opens: 1, closes: 0, oks: 1 },
                { tag: "Enter keeps it open", steps: ["click", "enter"],
                  opened: true, side: Flipable.Back, focused: true, opens: 1, closes: 0, oks: 1 },
                { tag: "Return on closed bar", steps: ["click", "close", "return"],
                  opened: false, side: Flipable.Front, focused: false, opens: 1, closes: 1, oks: 0 },
                // The back face shows, so the front's click area must not see
                // this click (it would close a bar whose field has the focus).
                { tag: "click on open bar", steps: ["click", "click"],
                  opened: true, side: Flipable.Back, focused: true, opens: 1, closes: 0, oks: 0 }
            ];
        }

        function test_sequence(data) {
            data.steps.forEach(step);
            compare(bar.opened, data.opened, "opened");
            compare(bar.flipped, data.side === Flipable.Back, "flipped");
            compare(bar.side, data.side, "face shown");
            compare(bar.state, data.side === Flipable.Back ? "back" : "");
            tryCompare(field(), "activeFocus", data.focused, 2000, "field focus");
            compare(spies.hasOpened.count, data.opens, "hasOpened");
            compare(spies.hasClosed.count, data.closes, "hasClosed");
            compare(spies.ok.count, data.oks, "ok");
        }

        // The card turns rather than jumps, about its horizontal centre line,
        // and only the face that ends up showing takes input.
        function test_openingTurns() {
            var rotation = bar.transform[0];
            var angles = [];
            var record = function() { angles.push(rotation.angle); };
            rotation.angleChanged.connect(record);
            mouseClick(bar);
            compare(bar.opened, true);
            compare(spies.hasOpened.count, 1);
            settle();
            rotation.angleChanged.disconnect(record);
            compare(angles[angles.length - 1], 180);
            for (var i = 1; i < angles.length; ++i)
                verify(angles[i] >= angles[i - 1], "the angle only grows while opening: " + angles);
            verify(angles.some(function(a) { return a > 0 && a < 180; }), "passes through intermediate angles: " + angles);
            compare(rotation.axis.x, 1);
            compare(rotation.axis.y, 0);
            compare(rotation.axis.z, 0);
            compare(rotation.origin.x, bar.width / 2);
            compare(rotation.origin.y, bar.height / 2);
            compare(bar.front.enabled, false, "hidden face takes no input");
            compare(bar.back.enabled, true);
        }

        function test_closingDropsFocusAndKeys() {
            step("click");
            verify(entry().activeFocus);
            step("close");
            verify(!entry().activeFocus);
            var before = bar.text;
            keyClick("7");
            compare(bar.text, before, "a closed bar takes no keys");
            compare(bar.back.enabled, false);
        }

        function test_typedTextAndOk() {
            step("click");
            keyClick("1");
            keyClick("0");
            keyClick(".");
            keyClick("2");
            compare(bar.text, "10.2");
            compare(placeholderLabel().opacity, 0);
            keyClick(Qt.Key_Return);
            compare(spies.ok.count, 1);
            compare(bar.text, "10.2", "ok leaves the text");
            step("close");
            step("click");
            compare(bar.text, "10.2", "text survives closing and reopening");
        }

        function test_textWrittenWhileClosed_data() {
            return [
                { tag: "address", text: "192.168.1.20", placeholderShown: 0 },
                { tag: "empty", text: "", placeholderShown: 1 }
            ];
        }

        function test_textWrittenWhileClosed(data) {
            bar.text = "x";
            bar.text = data.text;
            step("click");
            compare(field().text, data.text);
            compare(entry().text, data.text);
            compare(placeholderLabel().text, "Enter IP Address");
            compare(placeholderLabel().opacity, data.placeholderShown);
        }

        function test_coloursPersist_data() {
            return [
                { tag: "yellow front, red back", front: "#d9d926", back: "#f73e3e" },
                { tag: "green both", front: "#69C56E", back: "#69c56e" },
                { tag: "defaults", front: undefined, back: undefined }
            ];
        }

        function test_coloursPersist(data) {
            if (data.front !== undefined)
                bar.frontColor = data.front;
            if (data.back !== undefined)
                bar.backColor = data.back;
            var front = data.front !== undefined ? data.front : "#999999";
            var back = data.back !== undefined ? data.back : "#999999";
            ["click", "close", "click", "open", "close"].forEach(function(s) {
                step(s);
                verify(Qt.colorEqual(bar.frontColor, front), "front colour after " + s);
                verify(Qt.colorEqual(bar.backColor, back), "back colour after " + s);
                verify(Qt.colorEqual(bar.front.color, front), "front face after " + s);
                verify(Qt.colorEqual(bar.back.children[0].color, back), "back face after " + s);
            });
        }

        function test_labels() {
            var caption = descendants(bar.front).filter(function(o) {
                return o.hasOwnProperty("textFormat");
            })[0];
            compare(caption.text, "IP Address");
            bar.label = "Testing IP Address";
            compare(caption.text, "Testing IP Address");
            bar.placeHolder = "Enter MAC Address";
            compare(placeholderLabel().text, "Enter MAC Address");
        }
    }
}
