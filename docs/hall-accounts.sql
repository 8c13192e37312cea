-- The two accounts of a hall (README, "Setting a hall up"): run once as
-- the server's administrator, after `dunor hall-init`, with the database's
-- name in place of `cafe` and passwords of your own:
--
--   sudo mariadb < hall-accounts.sql
--
-- Both may read the whole hall. The stations may change only the open
-- lines, the shift and the sales journal (to which they only add); the back
-- office only the menu, its groups and recipes, the ingredients, the
-- supplies and the waiters. Both keep the hall's own bookkeeping (its
-- revision, change sets and deletions; the stations' locks). A station's password therefore cannot
-- rewrite the menu: the server itself refuses.

CREATE USER 'garc'@'%' IDENTIFIED BY 'station-password';
GRANT SELECT ON `cafe`.* TO 'garc'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`zal` TO 'garc'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`smena` TO 'garc'@'%';
GRANT INSERT ON `cafe`.`oper` TO 'garc'@'%';
GRANT UPDATE ON `cafe`.`_hall` TO 'garc'@'%';
GRANT UPDATE ON `cafe`.`_tables` TO 'garc'@'%';
GRANT INSERT ON `cafe`.`_sets` TO 'garc'@'%';
GRANT INSERT ON `cafe`.`_deleted` TO 'garc'@'%';
GRANT INSERT, UPDATE ON `cafe`.`_locks` TO 'garc'@'%';

CREATE USER 'garcadmin'@'%' IDENTIFIED BY 'office-password';
GRANT SELECT ON `cafe`.* TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`menu` TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`group` TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`calc` TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`cat` TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`post` TO 'garcadmin'@'%';
GRANT INSERT, UPDATE, DELETE ON `cafe`.`garc` TO 'garcadmin'@'%';
GRANT UPDATE ON `cafe`.`_hall` TO 'garcadmin'@'%';
GRANT UPDATE ON `cafe`.`_tables` TO 'garcadmin'@'%';
GRANT INSERT ON `cafe`.`_sets` TO 'garcadmin'@'%';
GRANT INSERT ON `cafe`.`_deleted` TO 'garcadmin'@'%';
