// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) for the device's "Authorization"
// header. The device compares against the digest of the password's UTF-8
// bytes, so every text is converted to UTF-8 before hashing.
//
// Deliberately a plain script: the request worker pulls it into its own
// global scope with Qt.include("md5"), where these names must end up global.

// Text in, encoded digest out -------------------------------------------

function hex_md5(s) { return rstr2hex(rstr_md5(str2rstr_utf8(s))); }
function b64_md5(s) { return rstr2b64(rstr_md5(str2rstr_utf8(s))); }
function any_md5(s, e) { return rstr2any(rstr_md5(str2rstr_utf8(s)), e); }

function hex_hmac_md5(k, d) {
    return rstr2hex(rstr_hmac_md5(str2rstr_utf8(k), str2rstr_utf8(d)));
}
function b64_hmac_md5(k, d) {
    return rstr2b64(rstr_hmac_md5(str2rstr_utf8(k), str2rstr_utf8(d)));
}
function any_hmac_md5(k, d, e) {
    return rstr2any(rstr_hmac_md5(str2rstr_utf8(k), str2rstr_utf8(d)), e);
}

// Cheap check that the arithmetic below behaves in the running engine.
function md5_vm_test() {
    return hex_md5("abc").toLowerCase() === "900150983cd24fb0d6963f7d28e17f72";
}

// Raw strings (one byte per code unit) -----------------------------------

function rstr_md5(s) {
    return binl2rstr(binl_md5(rstr2binl(s), s.length * 8));
}

function rstr_hmac_md5(key, data) {
    var bkey = rstr2binl(key);
    // Keys longer than one 64-byte block are replaced by their digest.
    if (bkey.length > 16)
        bkey = binl_md5(bkey, key.length * 8);

    var ipad = new Array(16);
    var opad = new Array(16);
    for (var i = 0; i < 16; i++) {
        var w = bkey[i] | 0;
        ipad[i] = w ^ 0x36363636;
        opad[i] = w ^ 0x5C5C5C5C;
    }
    var inner = binl_md5(ipad.concat(rstr2binl(data)), 512 + data.length * 8);
    return binl2rstr(binl_md5(opad.concat(inner), 512 + 128));
}

// Encoders -----------------------------------------------------------------

function rstr2hex(input) {
    var digits = hexcase ? "0123456789ABCDEF" : "0123456789abcdef";
    var output = "";
    for (var i = 0; i < input.length; i++) {
        var c = input.charCodeAt(i);
        output += digits.charAt((c >>> 4) & 0x0F) + digits.charAt(c & 0x0F);
    }
    return output;
}

function rstr2b64(input) {
    var tab = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    var output = "";
    var len = input.length;
    for (var i = 0; i < len; i += 3) {
        var group = (input.charCodeAt(i) << 16)
                  | (i + 1 < len ? input.charCodeAt(i + 1) << 8 : 0)
                  | (i + 2 < len ? input.charCodeAt(i + 2) : 0);
        for (var d = 0; d < 4; d++) {
            // A digit that would only carry bits past the end becomes padding.
            if (i * 8 + d * 6 > len * 8)
                output += b64pad;
            else
                output += tab.charAt((group >>> (6 * (3 - d))) & 0x3F);
        }
    }
    return output;
}

function rstr2any(input, encoding) {
    var divisor = encoding.length;
    var i;

    // Big-endian 16-bit units; an odd trailing byte fills the high half.
    var dividend = new Array(Math.ceil(input.length / 2));
    for (i = 0; i < dividend.length; i++) {
        var lo = 2 * i + 1 < input.length ? input.charCodeAt(2 * i + 1) : 0;
        dividend[i] = (input.charCodeAt(2 * i) << 8) | lo;
    }

    // Fixed width so that a small number keeps its leading zero digits. The
    // rounding guard keeps power-of-two alphabets exact despite Math.log.
    var bitsPerDigit = Math.log(divisor) / Math.log(2);
    var rounded = Math.round(bitsPerDigit);
    if (Math.abs(bitsPerDigit - rounded) < 1e-9)
        bitsPerDigit = rounded;
    var fullLength = Math.ceil(input.length * 8 / bitsPerDigit);

    var remainders = new Array(fullLength);
    for (var j = 0; j < fullLength; j++) {
        var quotient = [];
        var x = 0;
        for (i = 0; i < dividend.length; i++) {
            x = x * 65536 + dividend[i];
            var q = Math.floor(x / divisor);
            x -= q * divisor;
            if (quotient.length > 0 || q > 0)
                quotient.push(q);
        }
        remainders[j] = x;
        dividend = quotient;
    }

    var output = "";
    for (i = remainders.length - 1; i >= 0; i--)
        output += encoding.charAt(remainders[i]);
    return output;
}

// Text to bytes --------------------------------------------------------------

function str2rstr_utf8(input) {
    var output = "";
    var i = 0;
    while (i < input.length) {
        var x = input.charCodeAt(i);
        var y = i + 1 < input.length ? input.charCodeAt(i + 1) : 0;
        if (x >= 0xD800 && x <= 0xDBFF && y >= 0xDC00 && y <= 0xDFFF) {
            x = 0x10000 + ((x & 0x03FF) << 10) + (y & 0x03FF);
            i += 2;
        } else {
            // Lone surrogates are encoded as themselves, never replaced.
            i += 1;
        }

        if (x <= 0x7F)
            output += String.fromCharCode(x);
        else if (x <= 0x7FF)
            output += String.fromCharCode(0xC0 | (x >>> 6),
                                          0x80 | (x & 0x3F));
        else if (x <= 0xFFFF)
            output += String.fromCharCode(0xE0 | (x >>> 12),
                                          0x80 | ((x >>> 6) & 0x3F),
                                          0x80 | (x & 0x3F));
        else if (x <= 0x1FFFFF)
            output += String.fromCharCode(0xF0 | (x >>> 18),
                                          0x80 | ((x >>> 12) & 0x3F),
                                          0x80 | ((x >>> 6) & 0x3F),
                                          0x80 | (x & 0x3F));
    }
    return output;
}

function str2rstr_utf16le(input) {
    var output = "";
    for (var i = 0; i < input.length; i++) {
        var c = input.charCodeAt(i);
        output += String.fromCharCode(c & 0xFF, (c >>> 8) & 0xFF);
    }
    return output;
}

function str2rstr_utf16be(input) {
    var output = "";
    for (var i = 0; i < input.length; i++) {
        var c = input.charCodeAt(i);
        output += String.fromCharCode((c >>> 8) & 0xFF, c & 0xFF);
    }
    return output;
}

// Word arrays: byte n of the raw string sits in bits 8*(n%4) of word n/4.

function rstr2binl(input) {
    var output = new Array((input.length + 3) >> 2);
    for (var i = 0; i < output.length; i++)
        output[i] = 0;
    for (i = 0; i < input.length; i++)
        output[i >> 2] |= (input.charCodeAt(i) & 0xFF) << ((i & 3) * 8);
    return output;
}

function binl2rstr(input) {
    var output = "";
    for (var i = 0; i < input.length; i++) {
        var w = input[i];
        output += String.fromCharCode(w & 0xFF, (w >>> 8) & 0xFF,
                                      (w >>> 16) & 0xFF, (w >>> 24) & 0xFF);
    }
    return output;
}

// The compression function ---------------------------------------------------

function binl_md5(x, len) {
    // Work on a padded copy so callers keep their arrays unchanged.
    var blocks = ((len + 64) >>> 9) + 1;
    var m = new Array(blocks * 16);
    var i;
    for (i = 0; i < m.length; i++)
        m[i] = i < x.length ? (x[i] | 0) : 0;
    m[len >> 5] |= 0x80 << (len % 32);
    m[blocks * 16 - 2] = len;

    var a = 0x67452301;
    var b = 0xefcdab89 | 0;
    var c = 0x98badcfe | 0;
    var d = 0x10325476;

    for (var blk = 0; blk < m.length; blk += 16) {
        var aa = a, bb = b, cc = c, dd = d;
        for (var step = 0; step < 64; step++) {
            var round = step >> 4;
            var n = step & 15;
            var s = MD5_SHIFTS[round * 4 + (n & 3)];
            var t = MD5_SINES[step];
            var r;
            if (round === 0)
                r = md5_ff(a, b, c, d, m[blk + n], s, t);
            else if (round === 1)
                r = md5_gg(a, b, c, d, m[blk + ((5 * n + 1) & 15)], s, t);
            else if (round === 2)
                r = md5_hh(a, b, c, d, m[blk + ((3 * n + 5) & 15)], s, t);
            else
                r = md5_ii(a, b, c, d, m[blk + ((7 * n) & 15)], s, t);
            // Rotate the registers: the new value goes into b.
            a = d; d = c; c = b; b = r;
        }
        a = safe_add(a, aa);
        b = safe_add(b, bb);
        c = safe_add(c, cc);
        d = safe_add(d, dd);
    }
    return [a, b, c, d];
}

var MD5_SHIFTS = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];

// floor(abs(sin(i + 1)) * 2^32), i = 0..63
var MD5_SINES = [
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
];

function md5_cmn(q, a, b, x, s, t) {
    return safe_add(bit_rol(safe_add(safe_add(a, q), safe_add(x, t)), s), b);
}
function md5_ff(a, b, c, d, x, s, t) { return md5_cmn((b & c) | (~b & d), a, b, x, s, t); }
function md5_gg(a, b, c, d, x, s, t) { return md5_cmn((b & d) | (c & ~d), a, b, x, s, t); }
function md5_hh(a, b, c, d, x, s, t) { return md5_cmn(b ^ c ^ d, a, b, x, s, t); }
function md5_ii(a, b, c, d, x, s, t) { return md5_cmn(c ^ (b | ~d), a, b, x, s, t); }

// Added in 16-bit halves so no intermediate leaves the 32-bit range.
function safe_add(x, y) {
    var lsw = (x & 0xFFFF) + (y & 0xFFFF);
    var msw = (x >> 16) + (y >> 16) + (lsw >> 16);
    return (msw << 16) | (lsw & 0xFFFF);
}

function bit_rol(num, cnt) {
    return (num << cnt) | (num >>> (32 - cnt));
}

// Output settings, read by the encoders above.
var hexcase = 0;   // 0: lower-case hex digits
var b64pad = "";   // no Base64 padding
