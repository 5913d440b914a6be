import Burnlight.Test 1.0
import QtQuick 2.0
import QtQuick.Window 2.2
import QtTest 1.2

// The panel without a mouse: where the keyboard starts, the order Tab
// follows, what Space and Return do, and when the focus mark shows.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        name: "Keyboard"

        function init() {
            loadPanel();
        }

        function descendants(item) {
            var all = [];
            for (var i = 0; i < item.children.length; ++i) {
                all.push(item.children[i]);
                all = all.concat(descendants(item.children[i]));
            }
            return all;
        }

        // Whether the item is drawn: a card's turned-away face is made
        // wholly transparent, so every item up to the panel counts.
        function drawn(item) {
            for (; item && item !== p.panel; item = item.parent) {
                if (!item.visible || item.opacity === 0)
                    return false;
            }
            return true;
        }

        // The outlines of the focus mark that show now.
        function shownMarks() {
            return descendants(p.panel).filter(function(o) {
                return o.hasOwnProperty("border") && o.border.width === 3 && drawn(o);
            });
        }

        // The parts of the panel that the keyboard reaches, by name.
        function parts() {
            return {
                "ip": p.ipAddr.front,
                "ip field": p.ipAddr.back,
                "password": p.password.front,
                "password field": p.password.back,
                "mac": p.macAddr.front,
                "mac field": p.macAddr.back,
                "file": p.fileImage,
                "button": p.readyButton
            };
        }

        // The part of the panel that holds the keyboard.
        function keyboardPart() {
            var all = parts();
            for (var name in all) {
                if (all[name].activeFocus)
                    return name;
            }
            return "none";
        }

        // The part that the only focus mark showing is drawn on.
        function markedPart() {
            var marks = shownMarks();
            if (marks.length !== 1)
                return marks.length + " marks";
            var all = parts();
            for (var item = marks[0].parent; item; item = item.parent) {
                for (var name in all) {
                    if (all[name] === item)
                        return name;
                }
            }
            return "a mark outside the parts";
        }

        function test_tabOrder_data() {
            return [{
                "tag": "Tab",
                "password": false,
                "key": Qt.Key_Tab,
                "order": ["mac", "file", "button", "ip", "mac"]
            }, {
                "tag": "Shift+Tab",
                "password": false,
                "key": Qt.Key_Backtab,
                "order": ["button", "file", "mac", "ip", "button"]
            }, {
                "tag": "Tab with the password bar shown",
                "password": true,
                "key": Qt.Key_Tab,
                "order": ["password", "mac", "file", "button", "ip"]
            }, {
                "tag": "Shift+Tab with the password bar shown",
                "password": true,
                "key": Qt.Key_Backtab,
                "order": ["button", "file", "mac", "password", "ip"]
            }];
        }

        function test_tabOrder(data) {
            if (data.password)
                p.password.show();
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000, "the keyboard starts on the IP bar");
            var visited = [];
            for (var i = 0; i < data.order.length; ++i) {
                keyClick(data.key);
                visited.push(keyboardPart());
            }
            compare(visited, data.order);
        }

        function test_pressOpens_data() {
            return [{
                "tag": "Space",
                "key": Qt.Key_Space
            }, {
                "tag": "Return",
                "key": Qt.Key_Return
            }, {
                "tag": "Enter",
                "key": Qt.Key_Enter
            }];
        }

        function test_pressOpens(data) {
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000);
            keyClick(data.key);
            verify(p.ipAddr.opened);
            waitTurnedUp(p.ipAddr);
            compare(keyboardPart(), "ip field");
            typeText("1.2");
            compare(p.ipAddr.text, "1.2");
        }

        // Return confirms in the field as with the mouse, and the same key
        // must not open the bar again once the field has closed it.
        function test_returnInFieldClosesForGood() {
            var opens = makeSpy(p.ipAddr, "hasOpened");
            keyClick(Qt.Key_Space);
            waitTurnedUp(p.ipAddr);
            typeText("300.1.1.1");
            keyClick(Qt.Key_Return);
            compare(p.ipAddr.label, "Invalid IP");
            compare(p.ipAddr.opened, false);
            compare(opens.count, 1);
            tryCompare(p.ipAddr, "side", Flipable.Front, 5000);
            compare(p.ipAddr.opened, false, "still closed once the card has turned");
            compare(keyboardPart(), "ip", "the keyboard stays on the bar");
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "mac");
        }

        // Space or Return on the file picture does what its click does, and
        // marks the picture however it got the keyboard: by Tab, or from
        // assistive technology, which moves the keyboard without a key.
        function test_filePictureOpensDialog_data() {
            return [{
                "tag": "Space, reached by Tab",
                "tabbed": true,
                "key": Qt.Key_Space
            }, {
                "tag": "Space, given the keyboard",
                "tabbed": false,
                "key": Qt.Key_Space
            }, {
                "tag": "Return, given the keyboard",
                "tabbed": false,
                "key": Qt.Key_Return
            }];
        }

        function test_filePictureOpensDialog(data) {
            if (data.tabbed) {
                keyClick(Qt.Key_Tab);
                keyClick(Qt.Key_Tab);
            } else {
                p.fileImage.forceActiveFocus();
                compare(markedPart(), "0 marks", "no key has been used yet");
            }
            compare(keyboardPart(), "file");
            keyClick(data.key);
            tryCompare(p.fileDialog, "visible", true, 2000);
            p.fileDialog.close();
            // A desktop hands the keyboard back to the window that opened
            // the dialog; the offscreen platform leaves that to the program.
            root.Window.window.requestActivate();
            tryCompare(p.fileImage, "activeFocus", true, 2000, "the keyboard is back on the picture");
            compare(markedPart(), "file");
        }

        function test_buttonNamesMissingStep() {
            p.readyButton.labelFront = "Ready";
            p.readyButton.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(p.readyButton.labelFront, "Insert valid IP");
        }

        // An open bar keeps its field a stop on the way: Tab and Shift+Tab
        // leave it and come back to it, the bar stays open meanwhile, and
        // what is typed on coming back goes on after what was typed before.
        function test_throughOpenBar_data() {
            return [{
                "tag": "IP bar, Tab out, Shift+Tab back",
                "bar": "ipAddr",
                "keys": [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Backtab, Qt.Key_Backtab],
                "lands": ["mac", "file", "mac", "ip field"]
            }, {
                "tag": "IP bar, Shift+Tab out, Tab back",
                "bar": "ipAddr",
                "keys": [Qt.Key_Backtab, Qt.Key_Backtab, Qt.Key_Tab, Qt.Key_Tab],
                "lands": ["button", "file", "button", "ip field"]
            }, {
                "tag": "MAC bar, Tab out, Shift+Tab back",
                "bar": "macAddr",
                "keys": [Qt.Key_Tab, Qt.Key_Backtab],
                "lands": ["file", "mac field"]
            }, {
                "tag": "MAC bar, Shift+Tab out, Tab back",
                "bar": "macAddr",
                "keys": [Qt.Key_Backtab, Qt.Key_Tab],
                "lands": ["ip", "mac field"]
            }, {
                "tag": "password bar, Tab out, Shift+Tab back",
                "bar": "password",
                "keys": [Qt.Key_Tab, Qt.Key_Backtab],
                "lands": ["mac", "password field"]
            }, {
                "tag": "password bar, Shift+Tab out, Tab back",
                "bar": "password",
                "keys": [Qt.Key_Backtab, Qt.Key_Tab],
                "lands": ["ip", "password field"]
            }];
        }

        function test_throughOpenBar(data) {
            var bar = p[data.bar];
            var field = {
                "ipAddr": "ip field",
                "password": "password field",
                "macAddr": "mac field"
            }[data.bar];
            if (data.bar === "password")
                p.password.show();
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000, "the keyboard starts on the IP bar");
            // Into the bar by Tab, and opened with Space.
            var closedBar = field.replace(" field", "");
            for (var tabs = 0; tabs < 6 && keyboardPart() !== closedBar; ++tabs)
                keyClick(Qt.Key_Tab);
            compare(keyboardPart(), closedBar);
            keyClick(Qt.Key_Space);
            waitTurnedUp(bar);
            compare(keyboardPart(), field);
            typeText("1");
            var visited = [];
            var marked = [];
            for (var i = 0; i < data.keys.length; ++i) {
                keyClick(data.keys[i]);
                visited.push(keyboardPart());
                marked.push(markedPart());
            }
            compare(visited, data.lands);
            compare(marked, data.lands, "the focus mark goes where the keyboard goes");
            verify(bar.opened, "leaving the field leaves the bar open");
            compare(bar.side, Flipable.Back);
            typeText("2");
            compare(bar.text, "12");
        }

        // A mouse user never sees the mark; the keyboard brings it, and it
        // follows the keyboard.
        function test_focusMark() {
            mouseClick(p.ipAddr);
            waitTurnedUp(p.ipAddr);
            typeText("300.1.1.1");
            keyClick(Qt.Key_Return);
            tryCompare(p.ipAddr, "side", Flipable.Front, 5000);
            compare(shownMarks().length, 0, "typing and Return in a field are not navigation");
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "mac");
            var marks = shownMarks();
            compare(marks.length, 1);
            verify(marks[0].parent === p.macAddr.front);
            keyClick(Qt.Key_Tab);
            marks = shownMarks();
            compare(marks.length, 1);
            verify(marks[0].parent === p.fileImage);
        }

        // Closing a bar that the keyboard is not on leaves the keyboard
        // where it is.
        function test_passwordHideKeepsKeyboard() {
            p.password.show();
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "password");
            p.password.hide();
            compare(keyboardPart(), "mac", "the keyboard goes on to the next bar");
        }
    }
}
