import QtQuick 2.15
import QtTest 1.2
import Burnlight.Test 1.0

// The digest document inside a worker, as the request worker uses it. Every
// expected value comes from the published RFC vectors or from Qt's own
// QCryptographicHash / QMessageAuthenticationCode through the fixture.
TestCase {
    id: testCase
    name: "Md5"

    WorkerScript {
        id: probe
        source: "md5_probe.js"
        property int replies: 0
        property var lastReply
        onMessage: {
            lastReply = messageObject
            replies++
        }
    }

    // Runs a batch of [name, args] calls in the worker; returns their values.
    function run(calls, settings) {
        var before = probe.replies
        probe.sendMessage({ calls: calls, settings: settings || {} })
        tryVerify(function () { return probe.replies > before }, 10000, "digest worker did not answer")
        var values = []
        for (var i = 0; i < probe.lastReply.results.length; i++) {
            var result = probe.lastReply.results[i]
            if (result.error !== undefined)
                fail(result.error)
            values.push(result.value)
        }
        return values
    }

    function call(name, args, settings) {
        return run([[name, args]], settings)[0]
    }

    function hexToRaw(hex) {
        var raw = ""
        for (var i = 0; i < hex.length; i += 2)
            raw += String.fromCharCode(parseInt(hex.substr(i, 2), 16))
        return raw
    }

    function stripPad(b64) {
        return b64.replace(/=+$/, "")
    }

    // Reads digits of an arbitrary alphabet back into byteCount bytes (hex).
    function digitsToHex(digits, alphabet, byteCount) {
        var bytes = []
        for (var i = 0; i < byteCount; i++)
            bytes.push(0)
        for (var d = 0; d < digits.length; d++) {
            var carry = alphabet.indexOf(digits.charAt(d))
            verify(carry >= 0, "digit '" + digits.charAt(d) + "' is not in the alphabet")
            for (var j = byteCount - 1; j >= 0; j--) {
                var v = bytes[j] * alphabet.length + carry
                bytes[j] = v % 256
                carry = Math.floor(v / 256)
            }
            compare(carry, 0, "number does not fit in " + byteCount + " bytes")
        }
        var hex = ""
        for (var k = 0; k < byteCount; k++)
            hex += (bytes[k] < 16 ? "0" : "") + bytes[k].toString(16)
        return hex
    }

    function repeatText(pattern, length) {
        var s = ""
        while (s.length < length)
            s += pattern
        return s.substr(0, length)
    }

    function initTestCase() {
        tryCompare(probe, "ready", true, 10000)
    }

    function test_load_settings_and_self_test() {
        var values = run([["md5_vm_test"], ["hexcase"], ["b64pad"]])
        compare(values[0], true)
        compare(values[1], 0)
        compare(values[2], "")
    }

    function test_rfc1321_suite_data() {
        return [
            { tag: "empty", input: "", digest: "d41d8cd98f00b204e9800998ecf8427e" },
            { tag: "a", input: "a", digest: "0cc175b9c0f1b6a831c399e269772661" },
            { tag: "abc", input: "abc", digest: "900150983cd24fb0d6963f7d28e17f72" },
            { tag: "message digest", input: "message digest", digest: "f96b697d7cb7938d525a2f31aaf161d0" },
            { tag: "alphabet", input: "abcdefghijklmnopqrstuvwxyz", digest: "c3fcd3d76192e4007dfb496cca67e13b" },
            { tag: "alphanumeric", input: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
              digest: "d174ab98d277d9f5a5611c2c9f419d9f" },
            { tag: "digits x8", input: repeatText("1234567890", 80), digest: "57edf4a22be3c955ac49da2e2107b67a" }
        ]
    }

    function test_rfc1321_suite(data) {
        compare(call("hex_md5", [data.input]), data.digest)
        compare(Fixture.md5Hex(data.input), data.digest)
    }

    // Lengths around the 56-byte padding limit and the 64-byte block size.
    function test_block_boundaries_data() {
        var rows = []
        var lengths = [1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 128, 1000, 70000]
        for (var i = 0; i < lengths.length; i++)
            rows.push({ tag: lengths[i] + " bytes", input: repeatText("Kairo-7 quorvane ", lengths[i]) })
        return rows
    }

    function test_block_boundaries(data) {
        compare(call("hex_md5", [data.input]), Fixture.md5Hex(data.input))
    }

    function test_hmac_rfc_vectors_data() {
        return [
            { tag: "RFC 2104 #1", key: "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", data: "4869205468657265",
              digest: "9294727a3638bb1c13f48ef8158bfc9d" },
            { tag: "RFC 2104 #2", key: "4a656665",
              data: "7768617420646f2079612077616e7420666f72206e6f7468696e673f",
              digest: "750c783e6ab0b503eaa86e310a5db738" },
            { tag: "RFC 2104 #3", key: "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", data: repeatText("dd", 100),
              digest: "56be34521d144c88dbb8c733f0e8b3f6" },
            { tag: "RFC 2202 25-byte key", key: "0102030405060708090a0b0c0d0e0f10111213141516171819",
              data: repeatText("cd", 100), digest: "697eaf0aca3a3aea3a75164746ffaa79" },
            { tag: "RFC 2202 truncation", key: "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c",
              data: "546573742057697468205472756e636174696f6e", digest: "56461ef2342edc00f9bab995690efd4c" },
            { tag: "RFC 2202 80-byte key", key: repeatText("aa", 160),
              data: "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374",
              digest: "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd" },
            { tag: "RFC 2202 80-byte key, long data", key: repeatText("aa", 160),
              data: "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b657920616e64204c6172676572205468616e204f6e6520426c6f636b2d53697a652044617461",
              digest: "6f630fad67cda0ee1fb1f562db3aa53e" }
        ]
    }

    function test_hmac_rfc_vectors(data) {
        var raw = call("rstr_hmac_md5", [hexToRaw(data.key), hexToRaw(data.data)])
        compare(raw.length, 16)
        compare(call("rstr2hex", [raw]), data.digest)
        compare(Fixture.hmacMd5HexOfHexBytes(data.key, data.data), data.digest)
    }

    // Text keys on both sides of the 64-byte block rule, and non-ASCII text.
    function test_hmac_text_data() {
        return [
            { tag: "empty key", key: "", data: "payload" },
            { tag: "63-byte key", key: repeatText("k3y", 63), data: "payload" },
            { tag: "64-byte key", key: repeatText("k3y", 64), data: "payload" },
            { tag: "65-byte key", key: repeatText("k3y", 65), data: "payload" },
            { tag: "200-byte key", key: repeatText("k3y", 200), data: repeatText("data", 300) },
            { tag: "32 two-byte chars make a 64-byte key", key: repeatText("\u00e9", 32), data: "x" },
            { tag: "22 three-byte chars make a 66-byte key", key: repeatText("\u5bc6", 22), data: "x" },
            { tag: "non-ASCII key and data", key: "cl\u00e9 \u5bc6\u94a5 \ud83d\ude00", data: "Gr\u00fc\u00dfe \u65e5\u672c" },
            { tag: "empty data", key: "key", data: "" }
        ]
    }

    function test_hmac_text(data) {
        var expected = Fixture.hmacMd5Hex(data.key, data.data)
        var values = run([["hex_hmac_md5", [data.key, data.data]],
                          ["b64_hmac_md5", [data.key, data.data]],
                          ["any_hmac_md5", [data.key, data.data, "0123456789abcdef"]]])
        compare(values[0], expected)
        compare(values[1], stripPad(Fixture.base64OfHexBytes(expected)))
        compare(values[2], expected)
    }

    // Surrogate pairs become one 4-byte sequence; lone surrogates are written
    // as their own 3-byte form instead of a replacement character.
    function test_utf8_data() {
        return [
            { tag: "ASCII", text: "quorvane", utf8: "71756f7276616e65" },
            { tag: "accents", text: "Gr\u00fc\u00dfe", utf8: "4772c3bcc39f65" },
            { tag: "one/two byte limits", text: "\u007f\u0080\u07ff", utf8: "7fc280dfbf" },
            { tag: "three byte limits", text: "\u0800\uffff", utf8: "e0a080efbfbf" },
            { tag: "CJK", text: "\u5bc6\u7801", utf8: "e5af86e7a081" },
            { tag: "emoji pair", text: "\ud83d\ude00", utf8: "f09f9880" },
            { tag: "highest code point", text: "\udbff\udfff", utf8: "f48fbfbf" },
            { tag: "lone high surrogate", text: "a\ud800b", utf8: "61eda08062" },
            { tag: "lone low surrogate", text: "\udc00", utf8: "edb080" },
            { tag: "high surrogate at end", text: "x\ud83d", utf8: "78eda0bd" },
            { tag: "pair in wrong order", text: "\ude00\ud83d", utf8: "edb880eda0bd" },
            { tag: "empty", text: "", utf8: "" }
        ]
    }

    function test_utf8(data) {
        var values = run([["str2rstr_utf8", [data.text]], ["hex_md5", [data.text]]])
        compare(call("rstr2hex", [values[0]]), data.utf8)
        compare(values[1], Fixture.md5HexOfHexBytes(data.utf8))
    }

    // Passwords a technician may type: digested over UTF-8, not UTF-16.
    function test_non_ascii_password_data() {
        return [
            { tag: "accents", password: "P\u00e4ssw\u00f6rd\u00e9" },
            { tag: "cyrillic", password: "\u043f\u0430\u0440\u043e\u043b\u044c" },
            { tag: "CJK", password: "\u5bc6\u7801123" },
            { tag: "emoji", password: "clock\ud83d\udd50time" },
            { tag: "mixed", password: "\u00c5ngstr\u00f6m-\u6642\u8a08-\ud83d\ude80" }
        ]
    }

    function test_non_ascii_password(data) {
        var values = run([["hex_md5", [data.password]], ["str2rstr_utf16le", [data.password]]])
        compare(values[0], Fixture.md5Hex(data.password))
        var utf16Digest = Fixture.md5HexOfHexBytes(call("rstr2hex", [values[1]]))
        verify(values[0] !== utf16Digest, "digest must not be taken over UTF-16 units")
    }

    function test_utf16_data() {
        return [
            { tag: "ASCII", text: "Ab", le: "41006200", be: "00410062" },
            { tag: "BMP", text: "\u00e9\u20ac", le: "e900ac20", be: "00e920ac" },
            { tag: "pair kept as two units", text: "\ud83d\ude00", le: "3dd800de", be: "d83dde00" }
        ]
    }

    function test_utf16(data) {
        var values = run([["str2rstr_utf16le", [data.text]], ["str2rstr_utf16be", [data.text]]])
        compare(call("rstr2hex", [values[0]]), data.le)
        compare(call("rstr2hex", [values[1]]), data.be)
    }

    function test_b64_md5_data() {
        return [
            { tag: "empty", input: "" },
            { tag: "abc", input: "abc" },
            { tag: "default password", input: "quorvane" },
            { tag: "non-ASCII", input: "\u5bc6\u7801 \ud83d\ude00" },
            { tag: "long", input: repeatText("0123456789", 5000) }
        ]
    }

    function test_b64_md5(data) {
        var b64 = call("b64_md5", [data.input])
        compare(b64.length, 22)
        verify(b64.charAt(21) !== "=", "no padding expected")
        compare(b64, stripPad(Fixture.base64OfHexBytes(Fixture.md5Hex(data.input))))
    }

    // Every remainder length of the 3-byte grouping, with and without padding.
    function test_rstr2b64_data() {
        return [
            { tag: "0 bytes", hex: "" },
            { tag: "1 byte", hex: "ff" },
            { tag: "2 bytes", hex: "00fe" },
            { tag: "3 bytes", hex: "fbff7e" },
            { tag: "4 bytes", hex: "000102ef" },
            { tag: "5 bytes", hex: "80818283fc" },
            { tag: "16 bytes", hex: "d41d8cd98f00b204e9800998ecf8427e" }
        ]
    }

    function test_rstr2b64(data) {
        var raw = hexToRaw(data.hex)
        var reference = Fixture.base64OfHexBytes(data.hex)
        compare(call("rstr2b64", [raw]), stripPad(reference))
        compare(call("rstr2b64", [raw], { b64pad: "=" }), reference)
    }

    function test_any_md5_data() {
        return [
            { tag: "hexadecimal", alphabet: "0123456789abcdef", digits: 32 },
            { tag: "decimal", alphabet: "0123456789", digits: 39 },
            { tag: "binary", alphabet: "01", digits: 128 },
            { tag: "ternary letters", alphabet: "xyz", digits: 81 },
            { tag: "base 62", alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", digits: 22 }
        ]
    }

    function test_any_md5(data) {
        var inputs = ["", "abc", "quorvane", "\u00e9\u5bc6\ud83d\ude00", repeatText("z", 300)]
        for (var i = 0; i < inputs.length; i++) {
            var values = run([["any_md5", [inputs[i], data.alphabet]], ["hex_md5", [inputs[i]]]])
            var digits = values[0]
            compare(digits.length, data.digits, "digit count for input #" + i)
            compare(digitsToHex(digits, data.alphabet, 16), Fixture.md5Hex(inputs[i]), "value for input #" + i)
            if (data.alphabet === "0123456789abcdef")
                compare(digits, values[1])
        }
    }

    // Small inputs where leading zero digits and an odd last byte show. The
    // odd byte becomes the high half of a last 16-bit unit, so the number is
    // read as if a zero byte followed, while the digit count still follows
    // the real length: only the low digits of that number are written.
    function test_rstr2any_data() {
        return [
            { tag: "even length, hex", hex: "01020304", alphabet: "0123456789abcdef", expected: "01020304" },
            { tag: "odd length, hex", hex: "010203", alphabet: "0123456789abcdef", expected: "020300" },
            { tag: "odd length, letters", hex: "616263", alphabet: "0123456789abcdef", expected: "626300" },
            { tag: "one byte, decimal", hex: "ff", alphabet: "0123456789", expected: "280" },
            { tag: "leading zeros, decimal", hex: "0001", alphabet: "0123456789", expected: "00001" },
            { tag: "three bytes, decimal", hex: "010203", alphabet: "0123456789", expected: "16909056" },
            { tag: "two bytes, decimal", hex: "ffff", alphabet: "0123456789", expected: "65535" },
            { tag: "all zero, binary", hex: "0000", alphabet: "01", expected: "0000000000000000" },
            { tag: "zero digit is the alphabet's first", hex: "0005", alphabet: "abcdefghij", expected: "aaaaf" },
            { tag: "empty", hex: "", alphabet: "0123456789", expected: "" }
        ]
    }

    function test_rstr2any(data) {
        compare(call("rstr2any", [hexToRaw(data.hex), data.alphabet]), data.expected)
    }

    function test_hexcase_setting() {
        var reference = Fixture.md5Hex("abc")
        compare(call("hex_md5", ["abc"], { hexcase: 1 }), reference.toUpperCase())
        compare(call("rstr2hex", [hexToRaw("0aff")], { hexcase: 1 }), "0AFF")
        compare(call("rstr2hex", [hexToRaw("0aff")]), "0aff")
        var padded = call("b64_md5", ["abc"], { b64pad: "=" })
        compare(padded.length, 24)
        compare(padded, Fixture.base64OfHexBytes(reference))
    }

    function test_word_arrays() {
        var values = run([["rstr2binl", ["abcde"]],
                          ["binl2rstr", [[0x64636261, 0x65]]],
                          ["rstr2binl", [""]],
                          ["binl_md5", [[0x80636261 & 0x00ffffff], 24]]])
        compare(values[0].length, 2)
        compare(values[0][0] >>> 0, 0x64636261)
        compare(values[0][1] >>> 0, 0x65)
        compare(values[1], "abcde\u0000\u0000\u0000")
        compare(values[2].length, 0)
        compare(values[3].length, 4)
        compare(call("rstr2hex", [call("binl2rstr", [values[3]])]), Fixture.md5Hex("abc"))
    }

    function test_word_arithmetic_data() {
        return [
            { tag: "add wraps", fn: "safe_add", args: [0xffffffff, 1], expected: 0 },
            { tag: "add carries between halves", fn: "safe_add", args: [0x0000ffff, 1], expected: 0x00010000 },
            { tag: "add into sign bit", fn: "safe_add", args: [0x7fffffff, 1], expected: 0x80000000 },
            { tag: "add large", fn: "safe_add", args: [0xd76aa478, 0xe8c7b756], expected: 0xc0325bce },
            { tag: "rotate by one", fn: "bit_rol", args: [0x80000001, 1], expected: 0x00000003 },
            { tag: "rotate by eight", fn: "bit_rol", args: [0x12345678, 8], expected: 0x34567812 },
            { tag: "rotate by 31", fn: "bit_rol", args: [0x00000002, 31], expected: 0x00000001 }
        ]
    }

    function test_word_arithmetic(data) {
        compare(call(data.fn, data.args) >>> 0, data.expected)
    }
}
