import QtQuick 2.0
import QtTest 1.2
import "qrc:/content"

Item {
    id: root
    width: 320
    height: 550

    Component {
        id: lineComponent
        LineInput {
            width: 300
            height: 48
            placeholder: "Enter IP Address"
        }
    }

    Component {
        id: pwdComponent
        PwdInput {
            width: 300
            height: 48
        }
    }

    TestCase {
        name: "TextFields"
        when: windowShown

        function descendants(item) {
            var all = [];
            for (var i = 0; i < item.children.length; ++i) {
                all.push(item.children[i]);
                all = all.concat(descendants(item.children[i]));
            }
            return all;
        }

        function isEntry(o) {
            return o.hasOwnProperty("echoMode");
        }

        function isLabel(o) {
            return o.hasOwnProperty("textFormat") && !o.hasOwnProperty("echoMode");
        }

        // The entry and the grey labels of a field, in drawing order.
        function parts(field) {
            var all = descendants(field);
            return {
                entry: all.filter(isEntry)[0],
                labels: all.filter(isLabel)
            };
        }

        function createFocused(component, props) {
            var field = createTemporaryObject(component, root, props || {});
            verify(field !== null);
            field.forceActiveFocus();
            tryVerify(function() { return parts(field).entry.activeFocus; }, 2000,
                      "the entry takes the keys when its scope gets the focus");
            return field;
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function eraseAll(count) {
            for (var i = 0; i < count; ++i)
                keyClick(Qt.Key_Backspace);
        }

        function kinds() {
            return [{ tag: "line", component: lineComponent },
                    { tag: "password", component: pwdComponent }];
        }

        // Placeholder (LineInput) or hint (PwdInput) against the entry's
        // content, reached by typing and by writing `text`.
        function test_greyTextOnlyWhileEmpty_data() {
            var rows = [];
            kinds().forEach(function(k) {
                rows.push({ tag: k.tag + ", nothing", component: k.component, typed: "", erased: 0, written: undefined, shown: 1 });
                rows.push({ tag: k.tag + ", one typed", component: k.component, typed: "1", erased: 0, written: undefined, shown: 0 });
                rows.push({ tag: k.tag + ", typed then erased", component: k.component, typed: "10.", erased: 3, written: undefined, shown: 1 });
                rows.push({ tag: k.tag + ", typed, partly erased", component: k.component, typed: "10.", erased: 2, written: undefined, shown: 0 });
                rows.push({ tag: k.tag + ", written", component: k.component, typed: "", erased: 0, written: "abc", shown: 0 });
                rows.push({ tag: k.tag + ", typed then written empty", component: k.component, typed: "ab", erased: 0, written: "", shown: 1 });
            });
            return rows;
        }

        function test_greyTextOnlyWhileEmpty(data) {
            var field = createFocused(data.component);
            var p = parts(field);
            compare(p.labels[0].opacity, 1, "shown on a fresh field");
            typeText(data.typed);
            eraseAll(data.erased);
            if (data.written !== undefined)
                field.text = data.written;
            compare(p.labels[0].opacity, data.shown);
            compare(p.entry.length === 0, data.shown === 1, "the label follows the entry's content");
        }

        function test_placeholderText() {
            var field = createTemporaryObject(lineComponent, root);
            compare(parts(field).labels[0].text, "Enter IP Address");
            field.placeholder = "Enter MAC Address";
            compare(parts(field).labels[0].text, "Enter MAC Address");
        }

        function test_hint_data() {
            return [
                { tag: "never set", props: {}, expected: "Enter word" },
                { tag: "set", props: { hint: "Password" }, expected: "Password" }
            ];
        }

        function test_hint(data) {
            var field = createTemporaryObject(pwdComponent, root, data.props);
            compare(field.hint, data.expected);
            compare(parts(field).labels[0].text, data.expected);
        }

        // The prefix appears with the first character and the masked
        // characters follow it directly; without one they start where the
        // hint starts.
        function test_prefix_data() {
            return [
                { tag: "no prefix, empty", prefix: "", typed: "", prefixShown: 0 },
                { tag: "no prefix, typed", prefix: "", typed: "ab", prefixShown: 1 },
                { tag: "prefix, empty", prefix: "pw: ", typed: "", prefixShown: 0 },
                { tag: "prefix, typed", prefix: "pw: ", typed: "a", prefixShown: 1 },
                { tag: "prefix, typed and erased", prefix: "pw: ", typed: "ab", erased: 2, prefixShown: 0 }
            ];
        }

        function test_prefix(data) {
            var field = createFocused(pwdComponent, { prefix: data.prefix });
            typeText(data.typed);
            eraseAll(data.erased || 0);
            var p = parts(field);
            var hint = p.labels[0];
            var prefix = p.labels[1];
            compare(prefix.text, data.prefix);
            compare(prefix.opacity, data.prefixShown);
            compare(hint.opacity, 1 - data.prefixShown, "hint and prefix never show together");
            var entryLeft = p.entry.mapToItem(field, 0, 0).x;
            var prefixRight = prefix.mapToItem(field, prefix.width, 0).x;
            compare(entryLeft, prefixRight, "masked characters follow the prefix");
            if (data.prefix === "")
                compare(entryLeft, hint.mapToItem(field, 0, 0).x, "without prefix they start where the hint does");
            else
                verify(entryLeft > hint.mapToItem(field, 0, 0).x);
        }

        function test_masking_data() {
            return [
                { tag: "one character", typed: "x", written: undefined },
                { tag: "word", typed: "s3cret!", written: undefined },
                { tag: "typed with spaces", typed: "a b c", written: undefined },
                { tag: "written", typed: "", written: "Written1" }
            ];
        }

        function test_masking(data) {
            var field = createFocused(pwdComponent);
            typeText(data.typed);
            if (data.written !== undefined)
                field.text = data.written;
            var clear = data.written !== undefined ? data.written : data.typed;
            compare(field.text, clear, "text gives the clear characters");
            var shown = parts(field).entry.displayText;
            compare(shown.length, clear.length, "one mask character per character");
            verify(/^\**$/.test(shown), "only '*' is displayed, got '" + shown + "'");
        }

        function test_acceptedOnKey_data() {
            var rows = [];
            kinds().forEach(function(k) {
                [["Return", Qt.Key_Return], ["Enter", Qt.Key_Enter]].forEach(function(key) {
                    rows.push({ tag: k.tag + ", " + key[0] + ", empty", component: k.component, key: key[1], typed: "" });
                    rows.push({ tag: k.tag + ", " + key[0] + ", with text", component: k.component, key: key[1], typed: "10.1.1.5" });
                });
            });
            return rows;
        }

        function test_acceptedOnKey(data) {
            var field = createFocused(data.component);
            var spy = createTemporaryObject(spyComponent, root, { target: field, signalName: "accepted" });
            typeText(data.typed);
            compare(spy.count, 0, "typing does not accept");
            keyClick(data.key);
            compare(spy.count, 1);
            compare(field.text, data.typed, "accepting leaves the text alone");
        }

        function test_writingDoesNotAccept_data() {
            return kinds();
        }

        function test_writingDoesNotAccept(data) {
            var field = createFocused(data.component);
            var spy = createTemporaryObject(spyComponent, root, { target: field, signalName: "accepted" });
            field.text = "192.168.0.20";
            field.text = "";
            field.text = "x";
            compare(spy.count, 0);
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
