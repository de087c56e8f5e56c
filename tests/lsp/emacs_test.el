;;; emacs_test.el --- Emacs's eglot against veltro-lsp, in batch mode  -*- lexical-binding: t -*-
;; Open a file, get its findings, hover on one, apply the action that suppresses it and see the
;; finding go. veltro-server and veltro-fixture are set by the caller.
(require 'package)
(package-initialize)
(require 'eglot)
(require 'cl-lib)

(defvar veltro-server)
(defvar veltro-fixture)

(defun veltro-fail (format-string &rest args)
  (message "emacs test: %s" (apply #'format format-string args))
  (kill-emacs 1))

(defun veltro-findings ()
  "The buffer's diagnostics from the server, as (CODE . LINE) with 0-based lines."
  (cl-loop for diag in (flymake-diagnostics)
           for lsp = (cdr (assoc 'eglot-lsp-diag (eglot--diag-data diag)))
           when (plist-get lsp :code)
           collect (cons (plist-get lsp :code)
                         (1- (line-number-at-pos (flymake-diagnostic-beg diag))))))

(defun veltro-wait (predicate what)
  (let ((deadline (+ (float-time) 60)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (unless (funcall predicate)
      (veltro-fail "%s: %S" what (veltro-findings)))))

(defun veltro-run ()
  (let* ((folder (make-temp-file "veltro-emacs" t))
         (path (expand-file-name "typing.c" folder)))
    (copy-file veltro-fixture path)
    (find-file path)
    (c-mode)
    (let ((server (eglot--connect '(c-mode) (cons 'transient folder) 'eglot-lsp-server
                                  (list veltro-server) "c")))
      (unless server (veltro-fail "the server did not start"))
      ;; gets and a switch without default on lines 4 and 5 (0-based 3 and 4).
      (veltro-wait (lambda () (and (member '(164 . 3) (veltro-findings))
                                   (member '(62 . 4) (veltro-findings))))
                   "no findings for the opened file")
      (goto-char (point-min))
      (forward-line 3)
      (let* ((hover (jsonrpc-request server :textDocument/hover (eglot--TextDocumentPositionParams)))
             (text (plist-get (plist-get hover :contents) :value)))
        (unless (and text (string-match-p "fgets" text))
          (veltro-fail "no hover on the finding: %S" hover)))
      (let* ((actions (eglot-code-actions (line-beginning-position) (line-beginning-position)))
             (suppress (cl-find "この行の指摘を抑止" actions
                                :key (lambda (a) (plist-get a :title)) :test #'equal)))
        (unless suppress (veltro-fail "no suppression action: %S" actions))
        (eglot--apply-workspace-edit (plist-get suppress :edit))
        ;; Batch mode has no idle time for eglot's timer: the change is sent now.
        (eglot--signal-textDocument/didChange))
      (unless (string-match-p "veltro-ignore [0-9,]*164"
                              (buffer-substring (line-beginning-position) (line-end-position)))
        (veltro-fail "the edit was not applied: %s" (buffer-string)))
      (veltro-wait (lambda () (and (not (assq 164 (veltro-findings)))
                                   (member '(62 . 4) (veltro-findings))))
                   "the suppressed finding stayed")
      (set-buffer-modified-p nil)
      (eglot-shutdown server)
      (delete-directory folder t)
      (kill-emacs 0))))

(condition-case err
    (veltro-run)
  (error (veltro-fail "%S" err)))
