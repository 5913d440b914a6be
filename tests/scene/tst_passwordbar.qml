import QtQuick 2.0
import QtTest 1.2
import "qrc:/content"

Item {
    id: root
    width: 320
    height: 550

    Component {
        id: barComponent
        PwdDelegate {
            label: "Insert Password"
            placeHolder: "Password"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "PasswordBar"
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

        function entry() {
            return descendants(bar.back).filter(function(o) { return o.hasOwnProperty("echoMode"); })[0];
        }

        // The PwdInput on the back face.
        function field() {
            return descendants(bar.back).filter(function(o) { return o.hasOwnProperty("hint"); })[0];
        }

        function signalCounts() {
            return [spies.ok.count, spies.hasOpened.count, spies.hasClosed.count];
        }

        function init() {
            bar = createTemporaryObject(barComponent, root);
            verify(bar !== null);
            spies = {};
            ["ok", "hasOpened", "hasClosed"].forEach(function(name) {
                spies[name] = createTemporaryObject(spyComponent, root, { target: bar, signalName: name });
            });
        }

        function settle() {
            tryCompare(bar.transform[0], "angle", bar.flipped ? 180 : 0, 3000);
            tryCompare(bar, "side", bar.flipped ? Flipable.Back : Flipable.Front, 3000);
        }

        function openByClick() {
            bar.show();
            mouseClick(bar);
            settle();
            compare(bar.opened, true);
            tryCompare(entry(), "activeFocus", true, 2000);
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function test_invisibleUntilShown() {
            compare(bar.visible, false);
            compare(bar.opened, false);
            compare(bar.flipped, false);
            mouseClick(bar);
            compare(bar.opened, false, "an invisible bar takes no clicks");
            bar.show();
            compare(bar.visible, true);
            mouseClick(bar);
            compare(bar.opened, true);
            compare(spies.hasOpened.count, 1);
        }

        // hide() and show() from every state: both end closed on the front
        // face, without a signal.
        function test_resetWithoutSignals_data() {
            var rows = [];
            ["hidden", "closed", "open"].forEach(function(from) {
                rows.push({ tag: "hide from " + from, from: from, call: "hide", visible: false });
                rows.push({ tag: "show from " + from, from: from, call: "show", visible: true });
            });
            return rows;
        }

        function test_resetWithoutSignals(data) {
            if (data.from !== "hidden")
                bar.show();
            if (data.from === "open")
                openByClick();
            var before = signalCounts();
            bar[data.call]();
            compare(bar.visible, data.visible);
            compare(bar.opened, false);
            compare(bar.flipped, false);
            compare(signalCounts(), before, "no signal");
            settle();
            compare(bar.side, Flipable.Front);
            compare(signalCounts(), before, "no signal after the turn either");
            verify(!entry().activeFocus, "the field lets the focus go");
        }

        function test_hiddenOpenBarComesBackClosed() {
            openByClick();
            bar.hide();
            compare(bar.visible, false);
            compare(bar.opened, false);
            bar.show();
            settle();
            compare(bar.side, Flipable.Front, "the caption shows again");
            compare(bar.front.enabled, true);
            compare(spies.hasClosed.count, 0);
            mouseClick(bar);
            compare(bar.opened, true, "and it opens again as usual");
            compare(spies.hasOpened.count, 2);
        }

        function test_masked_data() {
            return [
                { tag: "one character", typed: "a" },
                { tag: "default password length", typed: "Abcdefgh" },
                { tag: "digits and signs", typed: "p4ss-w0rd!" }
            ];
        }

        function test_masked(data) {
            openByClick();
            typeText(data.typed);
            compare(bar.text, data.typed, "text is the clear text");
            compare(field().text, data.typed);
            var shown = entry().displayText;
            compare(shown, new Array(data.typed.length + 1).join("*"), "one '*' per character");
        }

        function test_writtenTextIsMasked() {
            bar.show();
            bar.text = "secret";
            openByClick();
            compare(entry().displayText, "******");
            compare(bar.text, "secret");
            keyClick(Qt.Key_Backspace);
            compare(bar.text, "secre");
        }

        function test_hint() {
            compare(field().hint, "Password", "the bar's placeHolder feeds the field's hint");
            bar.placeHolder = "";
            compare(field().hint, "");
        }

        function test_confirm_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, typed: "Abcdefgh" },
                { tag: "Enter", key: Qt.Key_Enter, typed: "x" },
                { tag: "Return, empty", key: Qt.Key_Return, typed: "" }
            ];
        }

        function test_confirm(data) {
            openByClick();
            typeText(data.typed);
            keyClick(data.key);
            compare(spies.ok.count, 1);
            compare(bar.opened, true, "the bar stays open");
            compare(bar.text, data.typed);
            settle();
            compare(bar.side, Flipable.Back);
            compare(spies.hasClosed.count, 0);
        }

        // The keys that press the caption open the bar, as a click does, and
        // count as keyboard use.
        function test_pressOpens_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter }
            ];
        }

        function test_pressOpens(data) {
            var used = createTemporaryObject(spyComponent, root, { target: bar, signalName: "keyboardUsed" });
            bar.show();
            bar.front.forceActiveFocus();
            keyClick(data.key);
            compare(bar.opened, true);
            compare(spies.hasOpened.count, 1);
            compare(used.count, 1);
            settle();
            tryCompare(entry(), "activeFocus", true, 2000);
            typeText("ab");
            compare(bar.text, "ab");
        }

        function test_openCloseAsInputBar() {
            bar.show();
            bar.close();
            compare(signalCounts(), [0, 0, 0], "close on a closed bar is silent");
            openByClick();
            bar.close();
            compare(bar.opened, false);
            compare(spies.hasClosed.count, 1);
            settle();
            verify(!entry().activeFocus);
            bar.open();
            bar.open();
            compare(bar.opened, true);
            compare(bar.flipped, false, "open() on an open bar turns it back");
            compare(spies.hasOpened.count, 3);
        }
    }
}
