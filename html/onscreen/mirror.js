// The page's side of the on-screen document, in the isolated world "talverin": builds the
// page from the document's description by DOM calls, places the selection the document
// has, and reports the selection the user makes (clicks, navigation keys). Page scripts
// never run; this world is the only script on the page.
(function () {
    "use strict";
    // Messages are words and numbers: "ready", "stray <generation>", "painted <generation>",
    // "selection <generation> <kind> <node> <offset> <kind> <node> <offset>".
    const post = (message) => window.webkit.messageHandlers.talverin.postMessage(message);
    let nodes = [];            // by number, as the document numbers them
    let numbers = new Map();   // node → number
    let generation = 0;        // of the description the page shows
    let placed = "";           // the selection the document made, which is not reported back
    let refused = [];          // what the DOM refused in the last build
    const observer = new MutationObserver(() => post("stray " + generation));

    // Makes one node of the description, numbers it and puts it into its parent; what its
    // children are built from, when it has any.
    function make(item, parent) {
        let made = null;
        try {
            if (typeof item === "string")
                made = document.createTextNode(item);
            else if (item[0] === "#c")
                made = document.createComment(item[1]);
            else {
                made = document.createElement(item[0]);
                const attributes = item[1];
                for (let i = 0; i + 1 < attributes.length; i += 2) {
                    try {
                        made.setAttribute(attributes[i], attributes[i + 1]);
                    } catch (e) {
                        refused.push("attribute " + attributes[i]);
                    }
                }
            }
        } catch (e) {
            refused.push(typeof item === "string" ? "text" : "element " + item[0]);
        }
        numbers.set(made, nodes.length);
        nodes.push(made);
        // A SCRIPT element put into the page would run there, whatever the settings say about
        // scripts in markup: it goes in, and gets its text, under a type no engine runs, and
        // has its own type back only then (a type change never runs a script).
        const script = made && item[0] === "SCRIPT";
        const type = script ? made.getAttribute("type") : null;
        if (script)
            made.setAttribute("type", "text/x-talverin-inert");
        if (made && parent) {
            try {
                parent.appendChild(made);
            } catch (e) {
                refused.push("place of " + (made.nodeName || "node"));
            }
        }
        const children = Array.isArray(item) && item[0] !== "#c" ? item[2] : [];
        return { made, children, next: 0, script, type };
    }

    function finish(built) {
        if (!built.script)
            return;
        if (built.type === null)
            built.made.removeAttribute("type");
        else
            built.made.setAttribute("type", built.type);
    }

    // The item and everything inside it, in document order, without recursion: a message
    // may nest deeper than the script's stack.
    function build(item, parent) {
        const open = [make(item, parent)];
        while (open.length) {
            const top = open[open.length - 1];
            if (top.next === top.children.length) {
                open.pop();
                finish(top);
                continue;
            }
            open.push(make(top.children[top.next++], top.made || null));
        }
    }

    function pageChildren(container) {
        const all = Array.from(container.childNodes);
        return container === document ? all.filter((n) => n.nodeType !== Node.DOCUMENT_TYPE_NODE) : all;
    }

    // A place as [kind, number, offset] on the page: a DOM boundary point.
    function boundary(text) {
        const place = text.split(" ").map(Number);
        const target = nodes[place[1]];
        if (!target)
            return null;
        if (place[0] === 0)
            return [target, Math.min(place[2], target.length)];
        if (place[0] === 2)
            return [target, target.childNodes.length];
        const parent = target.parentNode;
        return parent ? [parent, Array.prototype.indexOf.call(parent.childNodes, target)] : null;
    }

    // A DOM boundary point as the document names it.
    function place(container, offset) {
        if (container.nodeType === Node.TEXT_NODE)
            return numbers.has(container) ? [0, numbers.get(container), offset] : null;
        const children = container.childNodes;
        for (let i = offset; i < children.length; ++i)
            if (numbers.has(children[i]))
                return [1, numbers.get(children[i]), 0];
        return numbers.has(container) ? [2, numbers.get(container), 0] : null;
    }

    function describe(n) {
        if (n.nodeType === Node.TEXT_NODE)
            return n.data;
        if (n.nodeType !== Node.ELEMENT_NODE)
            return ["#c", n.data];
        const attributes = [];
        for (const a of n.attributes)
            attributes.push(a.name.toLowerCase(), a.value);
        return [n.nodeName.toUpperCase(), attributes, Array.from(n.childNodes).map(describe)];
    }

    function select(anchor, focus, control) {
        const selection = document.getSelection();
        if (control !== undefined && nodes[control]) {
            const range = document.createRange();
            range.selectNode(nodes[control]);
            selection.removeAllRanges();
            selection.addRange(range);
        } else {
            const a = anchor ? boundary(anchor) : null;
            const f = focus ? boundary(focus) : null;
            if (a && f)
                selection.setBaseAndExtent(a[0], a[1], f[0], f[1]);
            else
                selection.removeAllRanges();
        }
        placed = current();
        const shown = selection.focusNode;
        const element = shown && (shown.nodeType === Node.ELEMENT_NODE ? shown : shown.parentElement);
        if (element && element.scrollIntoView)
            element.scrollIntoView({ block: "nearest", inline: "nearest" });
    }

    function current() {
        const s = document.getSelection();
        return JSON.stringify(s.anchorNode ? [place(s.anchorNode, s.anchorOffset), place(s.focusNode, s.focusOffset)] : []);
    }

    document.addEventListener("selectionchange", () => {
        const now = current();
        if (now === placed || now === "[]")
            return;
        placed = now;
        const places = JSON.parse(now);
        if (places[0] && places[1])
            post("selection " + generation + " " + places[0].join(" ") + " " + places[1].join(" "));
    });

    window.talverin = {
        rebuild(description, newGeneration, anchor, focus, control) {
            observer.disconnect();
            generation = newGeneration;
            nodes = [document];
            numbers = new Map([[document, 0]]);
            refused = [];
            for (const old of pageChildren(document))
                document.removeChild(old);
            for (const item of JSON.parse(description))
                build(item, document);
            document.designMode = "on";
            select(anchor, focus, control);
            observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
            // Painted once the frame after next begins: the built page has been drawn.
            requestAnimationFrame(() => requestAnimationFrame(() => post("painted " + newGeneration)));
            return JSON.stringify(refused);
        },
        select(newGeneration, anchor, focus, control) {
            if (newGeneration !== generation)
                return;
            select(anchor, focus, control);
        },
        // The page's tree, in the description's form, for comparing with the document's.
        describe() {
            return JSON.stringify(pageChildren(document).map(describe));
        },
        // The selection now, after the input sent before this call: "generation" and its
        // two places, as the "selection" message carries them.
        selection() {
            const places = JSON.parse(current());
            return places[0] && places[1] ? generation + " " + places[0].join(" ") + " " + places[1].join(" ") : "";
        },
        // The element at a point of the view and where its content box begins, from the
        // page's layout, in the view's coordinates: "number x y", number -1 for none of ours.
        // Over an image map's area, the picture showing it follows, the same way: the map's
        // coordinates count from the picture.
        at(x, y) {
            const placed = (element) => {
                const box = element.getBoundingClientRect();
                const style = getComputedStyle(element);
                const left = box.left + element.clientLeft + (parseFloat(style.paddingLeft) || 0);
                const top = box.top + element.clientTop + (parseFloat(style.paddingTop) || 0);
                return numbers.get(element) + " " + Math.round(left) + " " + Math.round(top);
            };
            const found = document.elementFromPoint(x, y);
            if (!found || !numbers.has(found))
                return "-1 0 0";
            if (found.nodeName !== "AREA")
                return placed(found);
            const picture = document.elementsFromPoint(x, y).find((e) => e.nodeName === "IMG" && numbers.has(e));
            return placed(found) + (picture ? " " + placed(picture) : "");
        }
    };
    post("ready");
})();
