// The page's side of the on-screen document, in the isolated world "talverin": builds the
// page from the document's description by DOM calls, repeats the document's changes on it
// in batches, places the selection the document has, and reports the selection the user
// makes (clicks, navigation keys). Page scripts never run; this world is the only script
// on the page.
(function () {
    "use strict";
    // Messages are words and numbers: "ready", "stray <generation>", "painted <generation>",
    // "selection <generation> <number> <kind> <node> <offset> <kind> <node> <offset>".
    const post = (message) => window.webkit.messageHandlers.talverin.postMessage(message);
    // serial → node, for the nodes the page holds. A build lists its nodes instead, and they
    // go into the map once its page has been painted, or before a change needs them: filling
    // the map would hold back the first picture of a large message.
    let nodes = new Map();
    let listed = null;         // [serials, nodes] of the last build, not yet in the map
    const serialKey = Symbol("serial"); // on each node of ours: its serial
    let generation = 0;        // of the page's last change from the document
    let placed = "";           // the selection the document made, which is not reported back
    let told = 0;              // selection reports made: numbered, since our messages and the
                               // answers to the program's calls may cross on their way
    // The element selected as a whole (a form field, a table) wears an outline while it is,
    // since the engine draws no selection over it; its own style attribute is kept to put back.
    let outlined = null;
    let outlinedStyle = null;
    let refused = [];          // what the DOM refused in the last build or batch
    const refusedNames = new WeakMap(); // placeholder element → the name the DOM refused
    const observer = new MutationObserver(() => post("stray " + generation));

    const observe = () => observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    function name(node, serial) {
        node[serialKey] = serial;
        if (listed) {
            listed[0].push(serial);
            listed[1].push(node);
        } else {
            nodes.set(serial, node);
        }
    }
    const serialOf = (node) => node[serialKey];
    const ours = (node) => node[serialKey] !== undefined;

    // Puts the listed nodes into the map.
    function index() {
        if (!listed)
            return;
        const [numbers, named] = listed;
        listed = null;
        for (let i = 0; i < numbers.length; ++i)
            nodes.set(numbers[i], named[i]);
    }

    // The node of a serial; before the map is filled, found in the list (a few places of a
    // selection are looked up so).
    function nodeOf(serial) {
        if (!listed)
            return nodes.get(serial);
        const i = listed[0].indexOf(serial);
        return i < 0 ? undefined : listed[1][i];
    }

    // Sets an element's attributes; a name the DOM refuses is skipped and noted.
    function setAttributes(element, attributes) {
        for (let i = 0; i + 1 < attributes.length; i += 2) {
            try {
                element.setAttribute(attributes[i], attributes[i + 1]);
            } catch (e) {
                refused.push("attribute " + attributes[i]);
            }
        }
    }

    // Makes one node of the description and names it.
    function make(item) {
        let made;
        const kind = item[0];
        if (kind === 0)
            made = document.createTextNode(item[2]);
        else if (kind === 1)
            made = document.createComment(item[2]);
        else {
            try {
                made = document.createElement(kind);
            } catch (e) {
                // A name the DOM refuses: a placeholder keeps the node's place and children.
                refused.push("element " + kind);
                made = document.createElement("talverin-refused");
                refusedNames.set(made, kind);
            }
            if (item[2].length)
                setAttributes(made, item[2]);
        }
        name(made, item[1]);
        return made;
    }

    // A SCRIPT element put into the page would run there, whatever the settings say about
    // scripts in markup: it goes in, and gets its text, under a type no engine runs, and
    // has its own type back only once it is in the page.
    function inert(script) {
        const type = script.getAttribute("type");
        script.setAttribute("type", "text/x-talverin-inert");
        return () => (type === null ? script.removeAttribute("type") : script.setAttribute("type", type));
    }

    // Puts the node into the parent before `before` (null: at the end); a place the DOM
    // refuses is noted.
    function put(node, parent, before) {
        try {
            parent.insertBefore(node, before);
        } catch (e) {
            refused.push("place of " + node.nodeName);
        }
    }

    // The item and everything inside it, in document order, without recursion: a message
    // may nest deeper than the script's stack. It is built apart and joins the page whole,
    // which spares the page a change for every node.
    function build(item, parent, before) {
        const restores = [];
        const made = (description) => {
            const node = make(description);
            if (description[0] === "SCRIPT")
                restores.push(inert(node));
            return node;
        };
        const top = made(item);
        // The open elements, their descriptions and how many of their children are made.
        const open = [top];
        const items = [item];
        const next = [0];
        while (open.length) {
            const last = open.length - 1;
            const children = typeof items[last][0] === "string" ? items[last][3] : null;
            if (!children || next[last] === children.length) {
                open.pop();
                items.pop();
                next.pop();
                continue;
            }
            const child = children[next[last]++];
            const node = made(child);
            put(node, open[last], null);
            if (typeof child[0] === "string" && child[3].length) {
                open.push(node);
                items.push(child);
                next.push(0);
            }
        }
        put(top, parent, before || null);
        restores.forEach((restore) => restore());
    }

    function pageChildren(container) {
        const all = Array.from(container.childNodes);
        return container === document ? all.filter((n) => n.nodeType !== Node.DOCUMENT_TYPE_NODE) : all;
    }

    // A place as [kind, number, offset] on the page: a DOM boundary point. A place right
    // after a text (before the next node, at the end of its element, at the start of the
    // next text) is the end of that text: the engine shows a caret between nodes inside the
    // text before it, where it stays while text is typed after it; one at the text's end
    // moves on with what is typed there.
    function boundary(text) {
        const place = text.split(" ").map(Number);
        const target = nodeOf(place[1]);
        if (!target)
            return null;
        const before = place[0] === 2 ? target.lastChild : place[0] === 1 || place[2] === 0 ? target.previousSibling : null;
        if (before && before.nodeType === Node.TEXT_NODE)
            return [before, before.length];
        if (place[0] === 0)
            return [target, Math.min(place[2], target.length)];
        if (place[0] === 2)
            return [target, target.childNodes.length];
        const parent = target.parentNode;
        return parent ? [parent, Array.prototype.indexOf.call(parent.childNodes, target)] : null;
    }

    // Whether a DOM boundary point is the place (its description, and `boundary` of it): the
    // same point, or the end of a text the place comes right after (the end of its element, or
    // before its next node), where the page's caret stands after text was typed there.
    function isPlace(container, offset, text, point) {
        if (container === point[0] && offset === point[1])
            return true;
        const place = text.split(" ").map(Number);
        const target = nodeOf(place[1]);
        const before = place[0] === 2 ? target.lastChild : place[0] === 1 ? target.previousSibling : null;
        return !!before && container === before && before.nodeType === Node.TEXT_NODE && offset === before.length;
    }

    // A DOM boundary point as the document names it.
    function place(container, offset) {
        if (container.nodeType === Node.TEXT_NODE)
            return ours(container) ? [0, serialOf(container), offset] : null;
        const children = container.childNodes;
        for (let i = offset; i < children.length; ++i)
            if (ours(children[i]))
                return [1, serialOf(children[i]), 0];
        return ours(container) ? [2, serialOf(container), 0] : null;
    }

    // The node and everything inside it in the description's form, without recursion.
    function describe(top) {
        const shell = (n) => {
            const serial = ours(n) ? serialOf(n) : -1;
            if (n.nodeType === Node.TEXT_NODE)
                return [0, serial, n.data];
            if (n.nodeType !== Node.ELEMENT_NODE)
                return [1, serial, n.data];
            const attributes = [];
            for (const a of n.attributes) {
                const value = n === outlined && a.name.toLowerCase() === "style" ? outlinedStyle : a.value;
                if (value !== null)
                    attributes.push(a.name.toLowerCase(), value);
            }
            const tag = refusedNames.has(n) ? refusedNames.get(n) : n.nodeName.toUpperCase();
            return [tag, serial, attributes, []];
        };
        const described = shell(top);
        const open = [[top, described]];
        while (open.length) {
            const [n, item] = open.pop();
            for (const child of n.childNodes) {
                const made = shell(child);
                item[3].push(made);
                if (typeof made[0] === "string")
                    open.push([child, made]);
            }
        }
        return described;
    }

    function known(serial) {
        const n = nodeOf(serial);
        if (!n)
            throw new Error("no node " + serial);
        return n;
    }

    // Forgets the node and everything inside it.
    function forget(top) {
        const open = [top];
        while (open.length) {
            const n = open.pop();
            if (ours(n))
                nodes.delete(serialOf(n));
            for (const child of n.childNodes)
                open.push(child);
        }
    }

    // Runs `change`, which puts nodes into `parent`: into a SCRIPT element they go while it
    // has a type no engine runs, as when it was built.
    function intoInert(parent, change) {
        if (parent.nodeName !== "SCRIPT")
            return change();
        const restore = inert(parent);
        try {
            change();
        } finally {
            restore();
        }
    }

    // Replaces text. The page's own caret follows a text change: one after the changed
    // units moves by the change of length, one inside or at their start goes to their start.
    // Text typed at a collapsed caret is therefore written as the unit (or surrogate pair)
    // before the caret with the new text after it, the old unit then taken out behind:
    // the caret ends after the new text by the page's own adjustment, and need not be placed,
    // which would make the engine lay out the whole page at once.
    function replaceText(text, offset, count, data) {
        const s = document.getSelection();
        if (count !== 0 || offset === 0 || s.focusNode !== text || s.focusOffset !== offset || !s.isCollapsed) {
            text.replaceData(offset, count, data);
            return;
        }
        const low = (unit) => unit >= 0xDC00 && unit <= 0xDFFF;
        const high = (unit) => unit >= 0xD800 && unit <= 0xDBFF;
        const pair = offset >= 2 && low(text.data.charCodeAt(offset - 1)) && high(text.data.charCodeAt(offset - 2));
        const start = offset - (pair ? 2 : 1);
        text.insertData(start, text.data.substring(start, offset) + data);
        text.deleteData(offset + data.length, offset - start);
    }

    // One change of the document, as the journal wrote it.
    function apply(op) {
        switch (op[0]) {
        case "i": {
            const parent = known(op[1]);
            const before = op[2] ? known(op[2]) : null;
            intoInert(parent, () => {
                for (const item of op[3])
                    build(item, parent, before);
            });
            break;
        }
        case "m": {
            const parent = known(op[1]);
            const before = op[2] ? known(op[2]) : null;
            intoInert(parent, () => {
                for (const serial of op[3])
                    parent.insertBefore(known(serial), before);
            });
            break;
        }
        case "r": { // kept, with their serials: an undo moves them back
            const removed = op[1].map(known);
            const parent = removed.length ? removed[0].parentNode : null;
            // All of a container's children leave at once, far faster than one by one.
            if (parent && removed.length === parent.childNodes.length && removed.every((n) => n.parentNode === parent))
                parent.replaceChildren();
            else
                removed.forEach((n) => n.remove());
            break;
        }
        case "s": {
            const text = known(op[1]);
            intoInert(text.parentNode || text, () => name(text.splitText(op[2]), op[3]));
            break;
        }
        case "j": {
            const text = known(op[1]);
            const next = known(op[2]);
            text.appendData(next.data);
            forget(next);
            next.remove();
            break;
        }
        case "a": {
            const element = known(op[1]);
            for (const a of Array.from(element.attributes))
                element.removeAttribute(a.name);
            setAttributes(element, op[2]);
            break;
        }
        case "d":
            replaceText(known(op[1]), op[2], op[3], op[4]);
            break;
        default:
            throw new Error("unknown change " + op[0]);
        }
    }

    // The outline off the element that wore it, its style attribute as it was.
    function unoutline() {
        if (!outlined)
            return;
        if (outlinedStyle === null)
            outlined.removeAttribute("style");
        else
            outlined.setAttribute("style", outlinedStyle);
        outlined = null;
    }

    // Changes the outline makes are the mirror's own: they are not reported as stray, while
    // stray ones made before it still are.
    function outline(selected) {
        const stray = observer.takeRecords().length > 0;
        unoutline();
        if (selected && selected.nodeType === Node.ELEMENT_NODE && selected.style) {
            outlinedStyle = selected.getAttribute("style");
            selected.style.setProperty("outline", "2px dashed Highlight", "important");
            outlined = selected;
        }
        observer.takeRecords();
        if (stray)
            post("stray " + generation);
    }

    function select(anchor, focus, control) {
        const selection = document.getSelection();
        const selected = control === undefined ? undefined : nodeOf(control);
        outline(selected);
        if (selected) {
            const range = document.createRange();
            range.selectNode(selected);
            selection.removeAllRanges();
            selection.addRange(range);
        } else {
            const a = anchor ? boundary(anchor) : null;
            const f = focus ? boundary(focus) : null;
            // Reading the page's selection needs no layout; placing it does (the engine makes
            // its positions canonical): the page's own is kept when it is the one wanted.
            const held = a && f && isPlace(selection.anchorNode, selection.anchorOffset, anchor, a)
                && isPlace(selection.focusNode, selection.focusOffset, focus, f);
            if (a && f && !held)
                selection.setBaseAndExtent(a[0], a[1], f[0], f[1]);
            else if (!(a && f))
                selection.removeAllRanges();
        }
        placed = current();
        revealSoon();
    }

    // Where the selection's end stands in the view: a box one pixel wide beside what comes
    // before it (a character, or a node between elements), else what comes after it, else the
    // element holding it (an empty place has no box of its own); null without a selection.
    // Nodes that draw nothing (comments, such as the marks around an object, and empty
    // texts) are passed over: their box is the page's corner.
    function caretBox() {
        const s = document.getSelection();
        if (!s.rangeCount)
            return null;
        const n = s.focusNode;
        const text = n.nodeType === Node.TEXT_NODE;
        const length = text ? n.length : n.childNodes.length;
        const drawsNothing = (i) => !text && (n.childNodes[i].nodeType === Node.COMMENT_NODE
            || (n.childNodes[i].nodeType === Node.TEXT_NODE && !n.childNodes[i].length));
        let before = s.focusOffset;
        while (before > 0 && drawsNothing(before - 1))
            --before;
        let after = s.focusOffset;
        while (after < length && drawsNothing(after))
            ++after;
        const rects = (start, end) => {
            const r = document.createRange();
            r.setStart(n, start);
            r.setEnd(n, end);
            return r.getClientRects();
        };
        const box = (b, x) => ({ left: x, top: b.top, right: x + 1, bottom: b.bottom });
        if (before > 0) {
            const all = rects(before - 1, before);
            if (all.length)
                return box(all[all.length - 1], all[all.length - 1].right);
        }
        if (after < length) {
            const all = rects(after, after + 1);
            if (all.length)
                return box(all[0], all[0].left);
        }
        const e = text ? n.parentElement : n;
        return e && e.getBoundingClientRect ? box(e.getBoundingClientRect(), e.getBoundingClientRect().left) : null;
    }

    // How far a span must move to lie between low and high: as little as it can, its start
    // first when it is the longer.
    const nearest = (start, end, low, high) => (start < low ? start - low : end > high ? Math.min(end - high, start - low) : 0);

    // Scrolls the caret itself into view (not its element, which may be taller than the
    // view): each box around it that scrolls, from the inside out, then the view.
    function reveal() {
        const caret = caretBox();
        if (!caret)
            return;
        const n = document.getSelection().focusNode;
        const view = (e) => !e || e === document.body || e === document.documentElement;
        for (let e = n.nodeType === Node.ELEMENT_NODE ? n : n.parentElement; !view(e); e = e.parentElement) {
            if (e.scrollHeight <= e.clientHeight && e.scrollWidth <= e.clientWidth)
                continue;
            const outer = e.getBoundingClientRect();
            const left = outer.left + e.clientLeft;
            const top = outer.top + e.clientTop;
            const [x, y] = [e.scrollLeft, e.scrollTop];
            e.scrollLeft += nearest(caret.left, caret.right, left, left + e.clientWidth);
            e.scrollTop += nearest(caret.top, caret.bottom, top, top + e.clientHeight);
            // An element that does not scroll (overflow shown) stays where it was.
            caret.left -= e.scrollLeft - x;
            caret.right -= e.scrollLeft - x;
            caret.top -= e.scrollTop - y;
            caret.bottom -= e.scrollTop - y;
        }
        window.scrollBy(nearest(caret.left, caret.right, 0, window.innerWidth), nearest(caret.top, caret.bottom, 0, window.innerHeight));
    }

    // The caret is revealed when the next frame begins, after the change's answer has gone:
    // the page is laid out for that frame anyway, while revealing it now would lay out the
    // whole page for each change.
    let revealing = false;
    function revealSoon() {
        if (revealing)
            return;
        revealing = true;
        requestAnimationFrame(() => {
            revealing = false;
            reveal();
        });
    }

    function current() {
        const s = document.getSelection();
        return JSON.stringify(s.anchorNode ? [place(s.anchorNode, s.anchorOffset), place(s.focusNode, s.focusOffset)] : []);
    }

    // Keys and button presses the page got from the web engine. The engine queues them
    // behind ones it has not finished, so a call made after an input may arrive before it:
    // the selection is told only once the page got every input the caller counted.
    let inputs = 0;
    let waiting = [];          // [count, resolve] of the selection asked about
    function counted(event) {
        if (event.key === "Shift" || event.key === "Control")
            return; // not counted by the program either
        ++inputs;
        // Answered after the event's default action has moved the selection.
        const due = waiting.filter((w) => inputs >= w[0]);
        waiting = waiting.filter((w) => inputs < w[0]);
        if (due.length)
            setTimeout(() => due.forEach((w) => w[1]()), 0);
    }
    window.addEventListener("keydown", counted, true);
    window.addEventListener("mousedown", counted, true);
    // A click on a form field is the program's: the page does not tick a check box or radio
    // button, nor open a drop-down menu, since what it shows is the document's.
    window.addEventListener("click", (event) => {
        const t = event.target;
        if (t && t.localName === "input" && (t.type === "checkbox" || t.type === "radio"))
            event.preventDefault();
    }, true);
    window.addEventListener("mousedown", (event) => {
        if (event.target && event.target.closest && event.target.closest("select"))
            event.preventDefault();
    }, true);
    // A press in the blank below a page that ends with a table: the engine would put the
    // caret at the table's start, in its caption, where the user did not point; the end of
    // the page is where writing goes on below the table.
    window.addEventListener("mousedown", (event) => {
        const body = document.body;
        if (event.button !== 0 || event.detail > 1 || event.shiftKey || !body
            || (event.target !== body && event.target !== document.documentElement))
            return;
        let last = body.lastChild;
        while (last && (last.nodeType === Node.COMMENT_NODE || (last.nodeType === Node.TEXT_NODE && !last.data.trim())))
            last = last.previousSibling;
        if (!last || last.localName !== "table" || event.clientY <= last.getBoundingClientRect().bottom)
            return;
        event.preventDefault();
        document.getSelection().setBaseAndExtent(body, body.childNodes.length, body, body.childNodes.length);
    }, true);

    function selectionWords() {
        // What is told here is the document's from now on: not reported again. It is the
        // page's own, so no element stays selected whole.
        if (outlined)
            outline(undefined);
        placed = current();
        const places = JSON.parse(placed);
        return places[0] && places[1] ? generation + " " + ++told + " " + places[0].join(" ") + " " + places[1].join(" ") : "";
    }

    document.addEventListener("selectionchange", () => {
        const now = current();
        if (now === placed || now === "[]")
            return;
        placed = now;
        // The page moved its selection itself: the element selected as a whole is no more.
        if (outlined)
            outline(undefined);
        const places = JSON.parse(now);
        if (places[0] && places[1])
            post("selection " + generation + " " + ++told + " " + places[0].join(" ") + " " + places[1].join(" "));
    });

    window.talverin = {
        rebuild(description, newGeneration, anchor, focus, control) {
            observer.disconnect();
            outlined = null;
            generation = newGeneration;
            const page = JSON.parse(description);
            nodes = new Map();
            listed = [[], []];
            name(document, page[0]);
            refused = [];
            for (const old of pageChildren(document))
                document.removeChild(old);
            for (const item of page[1])
                build(item, document, null);
            document.designMode = "on";
            select(anchor, focus, control);
            observe();
            // Painted once the frame after next begins: the built page has been drawn.
            requestAnimationFrame(() => requestAnimationFrame(() => {
                post("painted " + newGeneration);
                setTimeout(index, 0);
            }));
            return JSON.stringify(refused);
        },
        // Repeats a batch of the document's changes, each on its own: one that fails is
        // skipped and listed, the rest go on. Changes someone else made to the page before
        // the batch are reported as stray; the batch's own are not.
        // Answers what the DOM refused and what failed: two JSON lists, a line each.
        apply(batch, newGeneration, anchor, focus, control) {
            if (observer.takeRecords().length)
                post("stray " + newGeneration);
            // The batch's own changes are not observed: they make no records to drop. The
            // batch meets the elements as the document has them, without the outline.
            observer.disconnect();
            unoutline();
            generation = newGeneration;
            refused = [];
            const failed = [];
            index();
            const ops = JSON.parse(batch);
            // Nodes leave the page faster without a selection that the page must keep
            // outside them; the document's own is placed after the changes. The caret is
            // put before the page rather than taken away: a caret taken away just before
            // its text goes is never wiped from the screen.
            if (ops.some((op) => op[0] === "r"))
                document.getSelection().collapse(document.documentElement, 0);
            for (const op of ops) {
                try {
                    apply(op);
                } catch (e) {
                    failed.push(op[0] + " " + op[1] + ": " + e.message);
                }
            }
            observe();
            select(anchor, focus, control);
            return JSON.stringify(refused) + "\n" + JSON.stringify(failed);
        },
        select(newGeneration, anchor, focus, control) {
            if (newGeneration !== generation)
                return;
            select(anchor, focus, control);
        },
        // Where the caret stands in the view: "x top 1 height", empty without a selection.
        caret() {
            const at = caretBox();
            return at ? [at.left, at.top, 1, at.bottom - at.top].map(Math.round).join(" ") : "";
        },
        // The page's tree, in the description's form, for comparing with the document's.
        describe() {
            return JSON.stringify([serialOf(document), pageChildren(document).map(describe)]);
        },
        // How many inputs the page got.
        inputs() {
            return inputs;
        },
        // The selection once the page got `given` inputs (see `inputs`): "generation" and its
        // two places, as the "selection" message carries them.
        selection(given) {
            if (inputs >= given)
                return selectionWords();
            return new Promise((resolve) => waiting.push([given, () => resolve(selectionWords())]));
        },
        // The element at a point of the view and where its content box begins, from the
        // page's layout, in the view's coordinates: "number x y", number -1 for none of ours.
        // Over an image map's area, the picture showing it follows, the same way: the map's
        // coordinates count from the picture. Over an embedded object's content (the EMBED
        // the engine shows without a player), the object is the element.
        at(x, y) {
            const placed = (element) => {
                const box = element.getBoundingClientRect();
                const style = getComputedStyle(element);
                const left = box.left + element.clientLeft + (parseFloat(style.paddingLeft) || 0);
                const top = box.top + element.clientTop + (parseFloat(style.paddingTop) || 0);
                return serialOf(element) + " " + Math.round(left) + " " + Math.round(top);
            };
            const hit = document.elementFromPoint(x, y);
            const found = (hit && hit.closest("object")) || hit;
            if (!found || !ours(found))
                return "-1 0 0";
            if (found.nodeName !== "AREA")
                return placed(found);
            const picture = document.elementsFromPoint(x, y).find((e) => e.nodeName === "IMG" && ours(e));
            return placed(found) + (picture ? " " + placed(picture) : "");
        }
    };
    post("ready");
})();
